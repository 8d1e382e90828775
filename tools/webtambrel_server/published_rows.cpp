#include "tools/webtambrel_server/published_rows.h"

#include "collection/db/catalog.h"
#include "collection/db/query_builder.h"
#include "collection/db/words.h"
#include "collection/search_criteria.h"
#include "collection/web_result_row.h"
#include "tools/webtambrel_server/prepared_rows.h"
#include "tools/webtambrel_server/published_paths.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <unordered_map>

namespace {

// Rows are read in slices of about as many as are still wanted: a reply's rows take a few
// statements, and a search whose first hits are all unpublished reads no more than it must.
constexpr std::size_t kSmallestSlice = 16;
constexpr std::size_t kLargestSlice = 500;

int WordCount(const std::unordered_set<std::string>& stems, const std::string& text) {
    int count = 0;
    std::string stem;
    int wordStart = -1;
    int wordEnd = -1;
    for (DB_next_word(text.c_str(), 0, &wordStart, &wordEnd, &stem); wordStart >= 0;
         DB_next_word(text.c_str(), wordEnd + 1, &wordStart, &wordEnd, &stem)) {
        count += stems.count(stem) != 0 ? 1 : 0;
    }
    return count;
}

WebResultRow MakeRow(const DB_hit& hit, const DB_file& file, const DB_sound* sound,
                     const std::string& url) {
    WebResultRow row;
    row.url = url;
    row.fileSampleRate = file.sampleRate;
    std::copy(file.ints.begin(), file.ints.end(), row.ints);
    std::copy(file.texts.begin(), file.texts.end(), row.texts);
    // The server's own folders are nobody else's business: the path field names the URL.
    row.texts[SearchCriteria::kPathField] = row.url;
    row.sound.fileId = hit.fileId;
    if (sound != nullptr) {
        row.sound.sampleRate = sound->sampleRate;
        row.sound.duration = sound->duration;
        row.sound.bpm = sound->bpm;
        row.sound.key = sound->key;
        std::memcpy(row.sound.signature.bytes, sound->signature.data(), 16);
        row.sound.data.assign(sound->data.begin(), sound->data.end());
    } else {
        row.sound.sampleRate = file.sampleRate;
        row.sound.duration = file.duration;
        row.sound.bpm = file.bpm;
        row.sound.key = file.key;
        std::memcpy(row.sound.signature.bytes, file.signature.data(), 16);
    }
    row.score = hit.score;
    return row;
}

} // namespace

std::unordered_set<std::string> KeywordStems(const std::string& keywords) {
    std::unordered_set<std::string> stems;
    std::string stem;
    int wordStart = -1;
    int wordEnd = -1;
    for (DB_next_word(keywords.c_str(), 0, &wordStart, &wordEnd, &stem); wordStart >= 0;
         DB_next_word(keywords.c_str(), wordEnd + 1, &wordStart, &wordEnd, &stem)) {
        stems.insert(stem);
    }
    return stems;
}

int ShownWordCount(const std::unordered_set<std::string>& stems, const DB_file& file,
                   const std::string& pathBelowRoot, int textFieldMask) {
    int count = 0;
    for (int n = 0; n < static_cast<int>(file.texts.size()); ++n) {
        if (n == SearchCriteria::kLinkField ||
            (textFieldMask != 0 && (textFieldMask & (1 << n)) == 0))
            continue;
        count += WordCount(stems, n == SearchCriteria::kPathField ? pathBelowRoot : file.texts[n]);
    }
    return count;
}

bool FindPublishedRows(DB_handle* db, PreparedRowReader* reader, const SearchCriteria& criteria,
                       const std::string& urlBase, const std::string& root,
                       std::vector<WebResultRow>* rows, std::string* errorText) {
    rows->clear();
    const std::size_t wanted = static_cast<std::size_t>(std::max(criteria.maxResults, 1));
    const std::string realRoot = ResolvedPath(root);
    if (realRoot.empty())
        return true; // the root itself is gone: nothing is published
    const std::unordered_set<std::string> stems = KeywordStems(criteria.keywords);
    // A file's verdict holds for the whole request: its URL (empty when it is not published)
    // and how often the keywords occur in what the reply shows of it.
    struct Verdict {
        std::string url;
        int words = 0;
    };
    std::unordered_map<std::int32_t, Verdict> verdicts;
    std::vector<int> rowWords;
    // Hits the catalog ranks above the published ones may be left out: it is asked for more
    // until the limit is met with published rows or no more hits come.
    SearchCriteria batch = criteria;
    for (std::size_t asked = wanted;; asked *= 4) {
        batch.maxResults = static_cast<int>(std::min<std::size_t>(asked, 1u << 30));
        std::unique_ptr<DB_query_result> result;
        if (DB_error err = DB_process_query(db, &batch, &result); err) {
            *errorText = *err;
            return false;
        }
        rows->clear();
        rowWords.clear();
        if (!result)
            return true;
        const std::vector<DB_hit>& hits = result->hits;
        std::size_t next = 0;
        while (next < hits.size() && rows->size() < wanted) {
            std::vector<const DB_hit*> slice;
            std::vector<DB_file_sound_key> keys;
            const std::size_t sliceSize =
                std::clamp(wanted - rows->size(), kSmallestSlice, kLargestSlice);
            for (; next < hits.size() && slice.size() < sliceSize; ++next) {
                auto known = verdicts.find(hits[next].fileId);
                if (known != verdicts.end() && known->second.url.empty())
                    continue;
                slice.push_back(&hits[next]);
                keys.push_back({hits[next].fileId, hits[next].sampleRate});
            }
            // A file is judged once its row is read, before its sound rows are: those of a
            // file left out are never read.
            auto judge = [&](const DB_file& file) -> const Verdict& {
                auto known = verdicts.find(file.fileId);
                if (known != verdicts.end())
                    return known->second;
                Verdict verdict;
                // Compared as real paths: a linked folder must not lead outside the root.
                const std::string real = ResolvedPath(file.fileName);
                if (!real.empty())
                    verdict.url = MakeSoundUrl(urlBase, realRoot, real);
                if (!verdict.url.empty() && !stems.empty()) {
                    verdict.words = ShownWordCount(stems, file, PathBelowRoot(realRoot, real),
                                                   criteria.textFieldMask);
                    if (verdict.words == 0)
                        verdict.url.clear();
                }
                return verdicts.emplace(file.fileId, std::move(verdict)).first->second;
            };
            PreparedRowReader::Rows read;
            if (DB_error err = reader->Read(
                    keys, [&](const DB_file& file) { return !judge(file).url.empty(); }, &read);
                err) {
                *errorText = *err;
                return false;
            }
            for (std::size_t k = 0; k < slice.size() && rows->size() < wanted; ++k) {
                const auto file = read.files.find(slice[k]->fileId);
                if (file == read.files.end())
                    continue; // removed since the query ran
                const DB_file& fileRow = *file->second;
                const auto sound = read.sounds.find(
                    PreparedRowReader::SoundKey(slice[k]->fileId, slice[k]->sampleRate));
                const Verdict& verdict = judge(fileRow);
                if (verdict.url.empty())
                    continue;
                rows->push_back(MakeRow(*slice[k], fileRow,
                                        sound == read.sounds.end() ? nullptr : sound->second.get(),
                                        verdict.url));
                rowWords.push_back(verdict.words);
            }
        }
        if (rows->size() >= wanted || hits.size() < asked)
            break;
    }
    // The catalog ranked a keyword search by its words in every text, the server's folders
    // included; the reply ranks by the words it shows.
    if (!stems.empty() && !criteria.targetSignature) {
        std::vector<std::size_t> order(rows->size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return rowWords[a] > rowWords[b]; });
        std::vector<WebResultRow> ranked;
        ranked.reserve(rows->size());
        for (std::size_t i : order)
            ranked.push_back(std::move((*rows)[i]));
        *rows = std::move(ranked);
    }
    return true;
}

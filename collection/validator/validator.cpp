#include "collection/validator/validator.h"

#include <sys/stat.h>

#include <cstdio>
#include <istream>
#include <memory>
#include <vector>

#include "audio/engine/audio_decoder.h"
#include "audio/engine/sample_mixer.h"
#include "audio/file_buffer.h"
#include "audio/general_helpers.h"
#include "audio/sound_signature.h"
#include "collection/audio_file_util.h"
#include "collection/catalog_db.h"
#include "collection/catalog_update_item.h"
#include "collection/db/words.h"
#include "collection/search_criteria.h"

namespace {

std::string FileNameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool StatFile(const std::string& path, std::int64_t& size) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0)
        return false;
    size = status.st_size;
    return true;
}

// The stored size is a signed 32-bit value; larger files were stored clamped and compare
// that way, leaving the signature to tell them apart.
bool SizesMatch(const SoundFileObj& record, std::int64_t size) {
    return static_cast<std::int64_t>(record.size) == ClampFileSize32(size);
}

// The decoded sound of a file as a copy of the record sees it: properties, duration and
// signature from the mixer's last track (the mix-down of a stereo file).
struct DecodedCopy {
    SoundFileObj copy;
    std::unique_ptr<CAP_SampleMixer> mixer;
    std::string errorText;
};

// The whole file is decoded: large reads keep a compressed file's decoder fed.
constexpr int kDecodeBufferBytes = 65536;

bool DecodeInto(const std::string& path, std::int64_t size, const std::string& extension,
                const SoundFileObj& record, DecodedCopy& out) {
    std::vector<char> storage(kDecodeBufferBytes);
    CUP_FileBuffer buffer(storage.data(), kDecodeBufferBytes);
    if (!buffer.Open(path.c_str(), std::ios::in | std::ios::binary)) {
        out.errorText = buffer.OpenError().empty() ? "Could not open file" : buffer.OpenError();
        return false;
    }
    std::istream stream(&buffer);
    CAP_AudioDecoder decoder(&stream, size, extension.c_str(), false);
    if (!decoder.ErrorText().empty()) {
        out.errorText = decoder.ErrorText();
        return false;
    }
    out.mixer = std::make_unique<CAP_SampleMixer>(decoder.channels, decoder.rate, true);
    out.mixer->LoadFrom(decoder, nullptr, nullptr);
    if (!decoder.ErrorText().empty()) {
        out.errorText = decoder.ErrorText();
        return false;
    }
    CAP_SampleTrack* track = out.mixer->Track(out.mixer->TrackCount() - 1);
    if (track == nullptr) {
        out.errorText = "Could not decode audio";
        return false;
    }
    out.copy = record;
    out.copy.SetFromAudio(*track, nullptr, nullptr);
    out.copy.SetFromDecoder(decoder);
    out.copy.size = ClampFileSize32(size);
    return true;
}

struct ReindexProgress {
    ValidatorView* view;
    const Validator* validator;
    static bool Report(void* data, const char*, int percent) {
        auto* self = static_cast<ReindexProgress*>(data);
        self->view->ShowReindexBar(true, percent);
        return !self->validator->StopRequested();
    }
};

} // namespace

void Validator::AddLine(const std::string& path, const std::string& message) {
    view_.AddResultLine(path + ": " + message);
}

std::string Validator::FindInSearchFolder(const SoundFileObj& record, const std::string& folder) {
    if (folder != cachedFolder_ || folderScans_ == 0) {
        cachedFolder_ = folder;
        cachedPaths_.clear();
        view_.ScanFolder(folder, cachedPaths_);
        ++folderScans_;
    }
    const std::string name = FileNameOf(record.path);
    for (const std::string& path : cachedPaths_) {
        if (FileNameOf(path) == name)
            return path;
    }
    return {};
}

bool Validator::ContentMatches(const SoundFileObj& record, const std::string& candidate) {
    std::int64_t size = 0;
    if (!StatFile(candidate, size) || !SizesMatch(record, size))
        return false;
    DecodedCopy decoded;
    if (!DecodeInto(candidate, size, GetFileExtension(candidate), record, decoded))
        return false;
    return CompareSignatures(&decoded.copy.signature, &record.signature) == 100.0f;
}

bool Validator::TryRelocate(SoundFileObj& record, const std::string& candidate,
                            std::string& message) {
    std::int64_t size = 0;
    if (!StatFile(candidate, size)) {
        message = "Cannot open file";
        return false;
    }
    // A catalog that cannot tell whether it holds the candidate must not be given it.
    const CatalogLookup held =
        theCatalogDb != nullptr ? theCatalogDb->FindFile(candidate) : CatalogLookup::NotFound;
    if (held != CatalogLookup::NotFound) {
        message = held == CatalogLookup::Found ? "Already contained in MyTambrel"
                                               : CatalogUpdateItem::kUnreadText;
        return false;
    }
    if (!ContentMatches(record, candidate)) {
        message = "Does not match audio content of\n" + record.path;
        return false;
    }
    const std::string newPath = candidate;
    // Only the path is the validator's: what others stored since the entry was read stays.
    const SoundFileObj base = record;
    if (!controller_.UpdateCatalogFile(record, &newPath, &base)) {
        message = "Could not update MyTambrel";
        return false;
    }
    if (record.fileId < 0) {
        // The entry left the catalog meanwhile (the user has been told): nothing moved.
        message.clear();
        return false;
    }
    changedCatalog_ = true;
    message.clear();
    return true;
}

std::string Validator::RecatalogFile(SoundFileObj& record) {
    std::int64_t size = 0;
    if (!StatFile(record.path, size))
        return "Could not open file";
    DecodedCopy decoded;
    // The reader factory recognises WAVE, AIFF and AU only under their own extensions; with
    // none, no changed file of those formats could ever be indexed again.
    if (!DecodeInto(record.path, size, GetFileExtension(record.path), record, decoded))
        return decoded.errorText;
    // Only the analysis is the validator's: metadata stored since the entry was read stays,
    // and an entry removed meanwhile is not brought back (the user is told).
    const SoundFileObj base = record;
    if (SizesMatch(record, size) &&
        CompareSignatures(&decoded.copy.signature, &record.signature) == 100.0f) {
        // The same sound: confirmed as analysed now, so that the file is not looked at again
        // until it changes once more.
        record.indexDate = AudioFileUtil::CurrentTimestamp();
        if (!controller_.UpdateCatalogFile(record, nullptr, &base))
            return "Could not update MyTambrel";
        changedCatalog_ = true;
        return {};
    }

    // The stored entry's pitch variations are kept: a count that could not be read must not
    // pass for a single sound, which would store the file again without them.
    int sounds = 0;
    if (theCatalogDb != nullptr &&
        theCatalogDb->ReadSoundCount(record.path, sounds) == CatalogLookup::Unknown)
        return CatalogUpdateItem::kUnreadText;
    view_.ShowCurrentFile(true, "Recataloging " + record.path);
    view_.ShowReindexBar(true, 0);
    const int mode = sounds > 1 ? 1 : 0;
    std::vector<SoundVariantObj> variants;
    ReindexProgress progress{&view_, this};
    const bool built = AudioFileUtil::BuildPitchVariants(*decoded.mixer, decoded.copy, variants,
                                                         mode, &ReindexProgress::Report, &progress);
    view_.ShowReindexBar(false, 0);
    if (!built || variants.empty())
        return "Not reindexed (stopped)";
    // Storing replaces the stored entry in the same transaction: a failure leaves it whole,
    // and the file is still catalogued, so its line speaks of an update, not of an add.
    if (!controller_.AddCatalogFile(decoded.copy, variants, &base))
        return "Could not update MyTambrel";
    record = decoded.copy;
    if (record.fileId < 0)
        return {};
    changedCatalog_ = true;
    return "Reindexed";
}

bool Validator::CatalogFailed() {
    return theCatalogDb != nullptr &&
           (theCatalogDb->CatalogWideFailure() || theCatalogDb->Unreachable());
}

std::string Validator::RewordEntry(SoundFileObj& record) {
    bool marked = DB_has_word_marks(record.path.c_str());
    for (const std::string* text : record.CatalogTexts())
        marked = marked || (text != &record.link && DB_has_word_marks(text->c_str()));
    if (!marked)
        return {};
    const SoundFileObj base = record;
    if (!controller_.UpdateCatalogFile(record, nullptr, &base))
        return "Could not update MyTambrel";
    changedCatalog_ = true;
    return {};
}

void Validator::HandleMissingFile(SoundFileObj& record) {
    bool removed = false, fixed = false, ignored = false, notRemoved = false;
    const std::string path = record.path;
    // A removal the catalog's server did not take is told as such, not as done.
    auto remove = [&] {
        removed = controller_.RemoveCatalogFile(record) &&
                  !(theCatalogDb != nullptr && theCatalogDb->Unreachable());
        notRemoved = !removed;
        changedCatalog_ = changedCatalog_ || removed;
    };
    // A failure of the whole catalog has been told once and ends the run: nothing more is
    // asked.
    while (!removed && !fixed && !notRemoved && !stopRequested_ && !CatalogFailed()) {
        if (searchAll_) {
            const std::string candidate = FindInSearchFolder(record, searchFolder_);
            if (!candidate.empty()) {
                std::string message;
                fixed = TryRelocate(record, candidate, message);
                if (record.fileId < 0)
                    return; // no longer catalogued: nothing left to fix
                if (!fixed)
                    AddLine(candidate, message);
                if (!fixed && CatalogFailed())
                    break;
            }
            if (!fixed)
                ignored = true;
        }
        if (ignoreAll_)
            ignored = true;
        if (removeAll_ && !fixed && !ignored)
            remove();
        if (!searchAll_ && !ignoreAll_ && !removeAll_ && !removed && !notRemoved && !fixed &&
            !ignored) {
            int action = lastAction_;
            std::string newLocation, searchPath;
            if (!view_.AskMissingFile(path, action, newLocation, searchPath)) {
                stopRequested_ = true;
                break;
            }
            lastAction_ = action;
            switch (action) {
            case kSearchThis: {
                std::string message;
                fixed = TryRelocate(record, newLocation, message);
                if (record.fileId < 0)
                    return; // no longer catalogued: nothing left to fix
                if (!fixed && !CatalogFailed())
                    view_.ShowRelocateFailure(newLocation, message);
                break;
            }
            case kSearchAll:
                if (!searchPath.empty()) {
                    if (searchPath.back() != '/')
                        searchPath += '/';
                    searchFolder_ = searchPath;
                    searchAll_ = true;
                }
                break;
            case kIgnoreThis:
                ignored = true;
                break;
            case kIgnoreAll:
                ignoreAll_ = true;
                searchAll_ = false;
                ignored = true;
                break;
            case kRemoveThis:
                remove();
                break;
            case kRemoveAll:
                removeAll_ = true;
                searchAll_ = false;
                break;
            default:
                break;
            }
        }
        if (ignored) {
            AddLine(path, "Not fixed (ignored).");
            break;
        }
    }
    if (removed)
        AddLine(path, "Removed from MyTambrel");
    if (notRemoved)
        AddLine(path, "Could not be removed from MyTambrel");
    if (fixed)
        AddLine(path, "Successfully fixed");
}

void Validator::Run() {
    running_ = true;
    stopRequested_ = false;
    removeAll_ = ignoreAll_ = searchAll_ = false;
    changedCatalog_ = false;
    view_.SetRunning(true);
    view_.SetEndState({});
    view_.ClearLines();
    if (theCatalogDb != nullptr)
        theCatalogDb->ClearCatalogWideFailure();

    SearchCriteria criteria;
    criteria.ownPitchOnly = 1;
    int hits = 0;
    std::unique_ptr<DB_query_result> result =
        theCatalogDb != nullptr ? theCatalogDb->RunQuery(criteria, hits) : nullptr;
    // A query that failed has shown its reason; the run checked nothing and must not end
    // as complete.
    const bool queryFailed = !result;
    if (queryFailed)
        hits = 0;
    if (hits > 0) {
        view_.ShowCurrentFile(true, {});
        view_.ShowCounter(true, {});
        view_.ShowDatabaseBar(true, 0);
    }
    // Rows are read a small batch ahead: each file's checks touch that file's rows only.
    constexpr int kBatch = 100;
    std::vector<FetchedRow> rows;
    std::size_t next = 0;
    bool readFailed = queryFailed;
    for (int i = 0; i < hits && !stopRequested_; ++i) {
        if (i % kBatch == 0) {
            next = 0;
            if (!theCatalogDb->FetchRows(*result, i, kBatch, rows)) {
                readFailed = true; // the reason has been shown; the rest was not checked
                break;
            }
        }
        // A file removed since the query has no row and is passed over.
        if (next < rows.size() && rows[next].index == i) {
            SoundFileObj& record = rows[next++].file;
            view_.ShowCurrentFile(true, record.path);
            std::int64_t size = 0;
            const std::string notAFile = NotRegularFileReason(record.path);
            if (!notAFile.empty()) {
                // A device or a pipe in the file's place never reads as changed, and is no
                // sound whatever its time says.
                AddLine(record.path, notAFile);
            } else if (!StatFile(record.path, size)) {
                HandleMissingFile(record);
            } else if (AudioFileUtil::IsFileNewer(record.path, record.indexDate)) {
                const std::string message = RecatalogFile(record);
                if (!message.empty())
                    AddLine(record.path, message);
            } else if (const std::string message = RewordEntry(record); !message.empty()) {
                AddLine(record.path, message);
            }
            // The catalog itself failed (its disk full, its file unwritable, another program
            // holding it, its server gone): every further file would meet the same, so the
            // rest is not checked; the cause has been told once.
            if (CatalogFailed()) {
                readFailed = true;
                break;
            }
        }
        char counter[96];
        std::snprintf(counter, sizeof counter, "%d of %d files validated..Checking database",
                      i + 1, hits);
        view_.ShowCounter(true, counter);
        view_.Pump();
    }
    CatalogDbObj::FreeQueryResult(result);
    // The count tables are rebuilt once per run, also when the run changed nothing: that is
    // how counts that drifted from the files get repaired. Rebuilding them after every file
    // made a run over a large catalog quadratic. The database bar stands for this rebuild.
    // A run that could not read the catalog leaves them alone: the rebuild would only fail
    // again.
    if (!readFailed && theCatalogDb != nullptr && !theCatalogDb->Unreachable()) {
        view_.ShowDatabaseBar(hits > 0, 0);
        view_.Pump();
        if (theCatalogDb->BuildShadowTables(1))
            view_.ShowDatabaseBar(hits > 0, 100);
    }
    running_ = false;
    view_.SetRunning(false);
    view_.ShowCurrentFile(false, {});
    view_.ShowDatabaseBar(false, 0);
    view_.SetEndState(stopRequested_ || readFailed ? "Validation stopped" : "Validation complete");
}

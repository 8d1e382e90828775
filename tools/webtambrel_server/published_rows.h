#pragma once
// The reply rows of one search: the catalog's hits whose files lie below the published root,
// each with its URL in place of the server's own path.

#include <string>
#include <unordered_set>
#include <vector>

class PreparedRowReader;
class SearchCriteria;
struct DB_file;
struct DB_handle;
struct WebResultRow;

// How often the stems occur in the texts a reply shows of the file, within the text-field
// mask (0: every field): its own texts, the path field counted as the part of the path below
// the root (the folders above it are the server's business), the link field not at all, as
// the catalog never indexes it.
int ShownWordCount(const std::unordered_set<std::string>& stems, const DB_file& file,
                   const std::string& pathBelowRoot, int textFieldMask);

// The stems of a client's keywords, as the catalog's search forms them.
std::unordered_set<std::string> KeywordStems(const std::string& keywords);

// At most criteria.maxResults rows, in the catalog's order (a keyword search ranked by
// ShownWordCount, the catalog's order breaking ties). Files outside the root, and files that
// match the keywords only through the path above the root, are left out before the limit
// counts. The hits come from db, their rows a slice at a time from the reader of the same
// connection. False with the catalog's error text.
bool FindPublishedRows(DB_handle* db, PreparedRowReader* reader, const SearchCriteria& criteria,
                       const std::string& urlBase, const std::string& root,
                       std::vector<WebResultRow>* rows, std::string* errorText);

/*
 * Turns catalogued paths into real paths and published URLs. ResolvedPath lets the kernel resolve
 * the longest leading part that exists and appends the rest as text. PathBelowRoot compares two
 * paths as normalized text only, which is why callers resolve both paths first. MakeSoundUrl takes
 * the part below the root and percent-encodes it under the URL base.
 */
#include "tools/webtambrel_server/published_paths.h"

#include <filesystem>
#include <system_error>
#include <vector>

namespace {

// A lone "/" is kept, so the filesystem root stays "/"; "/srv//" becomes "/srv".
std::string TrimSlashes(std::string text) {
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

// The slash stays unencoded, so the folders of the relative path remain separate URL segments.
bool IsUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~' || c == '/';
}

} // namespace

std::string ResolvedPath(const std::string& path) {
    namespace fs = std::filesystem;
    const fs::path written(path);
    if (!written.is_absolute())
        return {};
    // The longest leading part that exists (a link counts even when it dangles) goes to the
    // kernel as written: made normal as text first, "link/.." would become the folder holding
    // the link instead of the parent of the link's target.
    fs::path existing = written;
    std::vector<fs::path> rest;
    std::error_code error;
    // Walks up until a part exists, stopping at "/": for /srv/new/a.wav with only /srv present,
    // existing ends as /srv and rest holds a.wav, new.
    while (existing.has_relative_path() && !fs::exists(fs::symlink_status(existing, error))) {
        rest.push_back(existing.filename());
        existing = existing.parent_path();
    }
    // canonical fails on a dangling or looping link, and that failure gives the empty result.
    fs::path resolved = fs::canonical(existing, error);
    if (error)
        return {};
    for (auto part = rest.rbegin(); part != rest.rend(); ++part) {
        // A ".." after a part that does not exist yields empty, since there is nothing there to
        // step out of.
        if (*part == "..")
            return {};
        if (!part->empty() && *part != ".")
            resolved /= *part;
    }
    return resolved.lexically_normal().string();
}

// The path must be strictly longer than the prefix, so the root itself is not below the root: root
// /srv with /srv/a/b.wav gives "a/b.wav", and /srvx/a fails on the prefix's trailing slash.
std::string PathBelowRoot(const std::string& root, const std::string& path) {
    const std::string folder = TrimSlashes(std::filesystem::path(root).lexically_normal());
    const std::string file = std::filesystem::path(path).lexically_normal();
    const std::string prefix = folder == "/" ? folder : folder + "/";
    if (file.size() <= prefix.size() || file.compare(0, prefix.size(), prefix) != 0)
        return {};
    return file.substr(prefix.size());
}

std::string MakeSoundUrl(const std::string& urlBase, const std::string& root,
                         const std::string& path) {
    const std::string below = PathBelowRoot(root, path);
    if (below.empty())
        return {};
    std::string url = TrimSlashes(urlBase) + "/";
    static const char kHex[] = "0123456789ABCDEF";
    for (const char byte : below) {
        const auto c = static_cast<unsigned char>(byte);
        if (IsUnreserved(c)) {
            url += static_cast<char>(c);
        } else {
            url += '%';
            // Every other byte becomes % and two uppercase hex digits, high nibble first: a space
            // (0x20) gives %20, and each byte of a multibyte UTF-8 character is encoded on its
            // own.
            url += kHex[c >> 4];
            url += kHex[c & 15];
        }
    }
    return url;
}

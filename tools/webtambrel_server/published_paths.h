#pragma once
// Which catalogued files the server publishes and under which URL: only files whose real
// path, resolved as the kernel resolves it when the file is fetched, lies below the real root.

#include <string>

// The path with its symbolic links and ".." resolved in the order the kernel meets them (a
// link is followed before a ".." after it is applied). A part that does not exist is kept as
// written; empty when the path is relative, a link dangles or loops, or a ".." follows a part
// that does not exist (the kernel would find no file there).
std::string ResolvedPath(const std::string& path);

// The URL of a file under urlBase, or empty when path is not below root; both are taken as
// they stand (resolve them first). Every byte of the relative path but letters, digits,
// "-._~" and "/" is percent-encoded.
std::string MakeSoundUrl(const std::string& urlBase, const std::string& root,
                         const std::string& path);

// The part of path below root, without the separating slash; empty when it is not below root.
std::string PathBelowRoot(const std::string& root, const std::string& path);

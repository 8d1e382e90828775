// Serves a catalog to the program's WebTambrel search.
//
//   webtambrel-server --dsn NAME --root FOLDER --url-base URL [--listen HOST[:PORT]]
//                     [--timeout SECONDS] [--max HITS] [--workers COUNT]
//
// Runs until interrupted (Ctrl+C or SIGTERM) and writes one line per request to stdout.

#include "tools/webtambrel_server/webtambrel_server.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

namespace {

// Set only while Serve runs; a signal before Open succeeds or after Serve returns finds null and
// does nothing.
WebTambrelServer* theServer = nullptr;

void OnSignal(int) {
    if (theServer != nullptr)
        theServer->Stop();
}

int Usage(const char* program) {
    std::fprintf(stderr,
                 "usage: %s --dsn NAME --root FOLDER --url-base URL [--listen HOST[:PORT]] "
                 "[--timeout SECONDS] [--max HITS] [--workers COUNT]\n"
                 "  --dsn       ODBC data source of the catalog\n"
                 "  --root      folder below which the served sound files lie\n"
                 "  --url-base  http:// or ftp:// URL under which that folder is published\n"
                 "  --listen    address to answer on (default 127.0.0.1:59725)\n"
                 "  --timeout   seconds a client has to send its request, and to take the\n"
                 "              reply (default 10)\n"
                 "  --max       most hits in one reply (default 200)\n"
                 "  --workers   requests searched at once, each worker with its own\n"
                 "              catalog connection (default 4)\n",
                 program);
    // Exit code 2 marks a bad command line; 1 is kept for a server that fails to open.
    return 2;
}

// A whole number from lowest to highest, or false.
bool ParseCount(const std::string& text, int lowest, int highest, int* value) {
    char* end = nullptr;
    // The empty check is needed because strtol leaves end at the terminator for "". Trailing text
    // such as "4x" is rejected. The range is tested on the long before narrowing, so the cast
    // cannot overflow. With lowest 1, "0" is refused.
    const long number = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || number < lowest || number > highest)
        return false;
    *value = static_cast<int>(number);
    return true;
}

// "host" or "host:port" into an address; false when it does not resolve or the port is bad.
bool ParseListen(const std::string& text, NetAddress* address) {
    std::string host = text;
    int port = 59725;
    // rfind takes the last colon, so "host:8080" splits into host and 8080. With no colon the
    // whole text is the host and port 59725 stays.
    const auto colon = text.rfind(':');
    if (colon != std::string::npos) {
        host = text.substr(0, colon);
        char* end = nullptr;
        const long value = std::strtol(text.c_str() + colon + 1, &end, 10);
        // The port text must be non-empty and fully consumed, from 0 to 65535: "host:" and
        // "host:-1" both fail.
        if (end == text.c_str() + colon + 1 || *end != '\0' || value < 0 || value > 65535)
            return false;
        port = static_cast<int>(value);
    }
    address->port = port;
    return ResolveIPv4(host, &address->ipv4) == 0;
}

} // namespace

int main(int argc, char** argv) {
    WebServerConfig config;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        // Every option takes a value, so an option with nothing after it is a usage error.
        if (i + 1 >= argc)
            return Usage(argv[0]);
        // i moves past the value, so the loop steps over option–value pairs; a repeated option
        // keeps its last value.
        const std::string value = argv[++i];
        if (option == "--dsn") {
            config.dataSource = value;
        } else if (option == "--root") {
            config.root = value;
        } else if (option == "--url-base") {
            config.urlBase = value;
        } else if (option == "--listen") {
            if (!ParseListen(value, &config.listen)) {
                std::fprintf(stderr, "%s: cannot listen on '%s'\n", argv[0], value.c_str());
                return 2;
            }
        } else if (option == "--timeout") {
            int seconds = 0;
            if (!ParseCount(value, 1, 3600, &seconds))
                return Usage(argv[0]);
            // Limiting the timeout to 3600 s keeps the milliseconds, at most 3,600,000, well
            // inside int.
            config.receiveTimeoutMs = seconds * 1000;
        } else if (option == "--max") {
            if (!ParseCount(value, 1, 100000, &config.maxResults))
                return Usage(argv[0]);
        } else if (option == "--workers") {
            if (!ParseCount(value, 1, 64, &config.workers))
                return Usage(argv[0]);
        } else {
            return Usage(argv[0]);
        }
    }
    // Only these three are required; listen, timeout, max and workers keep what WebServerConfig
    // starts with.
    if (config.dataSource.empty() || config.root.empty() || config.urlBase.empty())
        return Usage(argv[0]);

    IgnoreBrokenPipes();
    WebTambrelServer server;
    std::string error;
    if (!server.Open(config, &std::cout, &error)) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
        return 1;
    }
    // Handlers are installed only once Open has succeeded and theServer is set.
    theServer = &server;
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::cout << "WebTambrel server on " << IPv4Text(config.listen.ipv4) << ":" << server.Port()
              << ", catalog '" << config.dataSource << "', files under " << config.root << " as "
              << config.urlBase << ", " << config.workers << " workers" << std::endl;
    server.Serve();
    // Cleared before server leaves scope, so a late signal does not reach a destroyed object.
    theServer = nullptr;
    return 0;
}

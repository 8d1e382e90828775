/*
 * Builds, once per process, a temporary folder holding its own odbcinst.ini and odbc.ini, with
 * SQLite data sources on files there and, when a PostgreSQL cluster is found or started, a data
 * source on a per-process database in it. A function-local static Holder does this set-up on the
 * first Get or PostgresSkipReason call. At exit it drops the database if one was made, stops a
 * cluster this process started, and removes the folder. PostgresSkipReason creates the database on
 * its first call and keeps any failure text as the skip reason.
 */
#include "catalog_test_env.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// The driver's lock wait that scripts/prepare-catalog.sh writes into the catalog's data source.
constexpr int kPreparedLockWaitMs = 1500;

// Start fills port and database, so it runs before CreateDatabase and Stop.
struct PostgresCluster {
    std::string stateFile;
    bool ownCluster = false;
    std::string port;
    std::string database;
    bool created = false;

    // Reads "<folder> <port>" or "skip <reason>"; false when the file is missing.
    bool ReadState(std::string* reason) {
        std::ifstream in(stateFile);
        std::string first;
        // A missing or empty file gives false, which sends Start on to its own cluster.
        if (!(in >> first)) {
            return false;
        }
        std::string rest;
        std::getline(in, rest);
        // For a file holding "skip no server", rest is " no server" and substr(1) drops the
        // separating space.
        if (first == "skip") {
            *reason = rest.empty() ? std::string("no reason given") : rest.substr(1);
        } else {
            // For "/tmp/pg 5433", rest is " 5433" and the port becomes "5433".
            port = rest.substr(rest.find_first_not_of(' '));
        }
        return true;
    }

    bool Psql(const std::string& sql) {
        // Runs one statement as user postgres on the maintenance database, with output discarded;
        // true only when psql exits with 0.
        std::string command = "psql -q -h 127.0.0.1 -p " + port + " -U postgres -d postgres -c \"" +
                              sql + "\" >/dev/null 2>&1";
        return std::system(command.c_str()) == 0;
    }

    // Finds the cluster to use and its port; the database is made on first use only, so that
    // a process that runs SQLite cases alone never waits for PostgreSQL.
    std::string Start(const std::string& folder) {
        // The cluster ctest starts for the whole run, when there is one.
        std::string reason;
        stateFile = TAMBREL_BINARY_DIR "/catalog-postgres.state";
        if (ReadState(&reason)) {
            // Naming the database by process id keeps parallel test processes on the shared
            // cluster apart, e.g. pid 4242 gives tambrel_test_4242.
            database = "tambrel_test_" + std::to_string(getpid());
            return reason;
        }
        // Run alone (not under ctest): start a cluster of our own.
        stateFile = folder + "/postgres.state";
        ownCluster = true;
        std::string command = "bash '" TAMBREL_SOURCE_DIR "/scripts/test-postgres.sh' start '" +
                              stateFile + "' >/dev/null 2>&1";
        // The script's exit status is ignored; success is judged by whether it wrote the state
        // file.
        std::system(command.c_str());
        reason.clear();
        if (!ReadState(&reason)) {
            return "the cluster script left no state";
        }
        database = "tambrel_test_" + std::to_string(getpid());
        return reason;
    }

    std::string CreateDatabase() {
        if (!Psql("SELECT 1")) {
            return "the cluster on port " + port + " does not answer";
        }
        // Clears a database left by an earlier process with the same id; its result is ignored.
        Psql("DROP DATABASE IF EXISTS " + database);
        if (!Psql("CREATE DATABASE " + database)) {
            return "psql could not create database " + database + " on port " + port;
        }
        created = true;
        return std::string();
    }

    void Stop() {
        if (created) {
            // WITH (FORCE) ends sessions still connected, which would otherwise make the drop
            // fail.
            Psql("DROP DATABASE IF EXISTS " + database + " WITH (FORCE)");
        }
        if (ownCluster) {
            std::string command = "bash '" TAMBREL_SOURCE_DIR "/scripts/test-postgres.sh' stop '" +
                                  stateFile + "' >/dev/null 2>&1";
            std::system(command.c_str());
            ownCluster = false;
        }
        created = false;
    }
};

struct Holder {
    CatalogTestEnv env;
    PostgresCluster cluster;
    bool postgresChecked = false;

    Holder() {
        // The SQLite3 driver loads and unloads libodbcinst by itself; kept loaded, the leaks it
        // leaves carry its name and meet their suppression.
        dlopen("libodbcinst.so.2", RTLD_NOW | RTLD_NODELETE);
        char pattern[] = "/tmp/tambrel-catalog-test.XXXXXX";
        // mkdtemp rewrites the X's in the buffer, and the result is copied into env.folder before
        // the buffer leaves scope.
        env.folder = mkdtemp(pattern);
        // Start must come before odbc.ini is written, since the PostgreSQL section needs its port
        // and database.
        env.postgresSkipReason = cluster.Start(env.folder);
        env.preparedFolder = env.folder + "/prepared";
        std::filesystem::create_directories(env.preparedFolder);
        // Drivers stay loaded to the end, so that a leak report can name the library.
        std::ofstream(env.folder + "/odbcinst.ini") << "[SQLite3]\n"
                                                       "Driver=libsqlite3odbc.so\n"
                                                       "DontDLClose=1\n"
                                                       "[PostgreSQL Unicode]\n"
                                                       "Driver=psqlodbcw.so\n"
                                                       "DontDLClose=1\n";
        std::ofstream ini(env.folder + "/odbc.ini");
        ini << "[" << env.sqliteDsn << "]\n"
            << "Driver=SQLite3\n"
            << "Database=" << env.folder << "/catalog.db\n"
            << "NoTXN=0\n"
            << "JournalMode=WAL\n"
            << "[" << env.secondSqliteDsn << "]\n"
            << "Driver=SQLite3\n"
            << "Database=" << env.folder << "/second.db\n"
            << "NoTXN=0\n"
            << "JournalMode=WAL\n"
            << "[" << env.preparedDsn << "]\n"
            << "Driver=SQLite3\n"
            << "Database=" << env.preparedFolder << "/catalog.db\n"
            << "NoTXN=0\n"
            << "JournalMode=WAL\n"
            << "Timeout=" << kPreparedLockWaitMs << "\n"
            << "[" << env.missingFolderDsn << "]\n"
            << "Driver=SQLite3\n"
            << "Database=" << env.folder << "/removed/catalog.db\n"
            << "NoTXN=0\n";
        // With a skip reason the PostgreSQL section is left out, so postgresDsn names no data
        // source.
        if (env.postgresSkipReason.empty()) {
            ini << "[" << env.postgresDsn << "]\n"
                << "Driver=PostgreSQL Unicode\n"
                << "Servername=127.0.0.1\n"
                << "Port=" << cluster.port << "\n"
                << "Database=" << cluster.database << "\n"
                << "Username=postgres\n"
                << "ConnSettings=SET client_encoding TO 'UTF8'\n"
                << "UseDeclareFetch=1\n";
        }
        // Closing flushes the file before any ODBC call can read it.
        ini.close();
        // ODBCSYSINI names the folder holding odbcinst.ini; ODBCINI names the odbc.ini file
        // itself.
        setenv("ODBCSYSINI", env.folder.c_str(), 1);
        setenv("ODBCINI", (env.folder + "/odbc.ini").c_str(), 1);
    }

    ~Holder() {
        cluster.Stop();
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing during exit.
        std::filesystem::remove_all(env.folder, ec);
    }
};

Holder& TheHolder() {
    // Built on the first call and destroyed at normal exit.
    static Holder holder;
    return holder;
}

} // namespace

CatalogTestEnv& CatalogTestEnv::Get() {
    return TheHolder().env;
}

const std::string& CatalogTestEnv::PostgresSkipReason() {
    Holder& holder = TheHolder();
    // The flag makes CreateDatabase run at most once; its failure text replaces the empty reason,
    // so later calls return it without retrying.
    if (!holder.postgresChecked) {
        holder.postgresChecked = true;
        if (holder.env.postgresSkipReason.empty()) {
            holder.env.postgresSkipReason = holder.cluster.CreateDatabase();
        }
    }
    return holder.env.postgresSkipReason;
}

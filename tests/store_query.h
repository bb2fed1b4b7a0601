// The rows of a query on a SQLite database, for the tests of the history store: "|"
// between columns, a line each; waiting up to ten seconds for a lock that a killed run
// may hold a moment longer.
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <string>

namespace kestrum::e2e {

inline std::string Query(const std::filesystem::path& path, const char* sql) {
  sqlite3* db = nullptr;
  std::string rows;
  if (sqlite3_open(path.c_str(), &db) == SQLITE_OK) {
    sqlite3_busy_timeout(db, 10000);
    sqlite3_exec(
        db, sql,
        [](void* out, int n, char** values, char**) {
          auto& text = *static_cast<std::string*>(out);
          for (int i = 0; i < n; ++i) text += std::string(i > 0 ? "|" : "") + (values[i] != nullptr ? values[i] : "");
          text += '\n';
          return 0;
        },
        &rows, nullptr);
  }
  sqlite3_close(db);
  return rows;
}

}  // namespace kestrum::e2e

#include "export_test_db.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "duckdb.h"

namespace tavrik::test {

const char* const kGamesTableSql =
    "CREATE TABLE games (\n"
    "                game_id INTEGER NOT NULL,\n"
    "                event VARCHAR,\n"
    "                site VARCHAR,\n"
    "                date UINTEGER,\n"
    "                round VARCHAR,\n"
    "                white VARCHAR,\n"
    "                black VARCHAR,\n"
    "                result UTINYINT,\n"
    "                white_elo USMALLINT,\n"
    "                black_elo USMALLINT,\n"
    "                eco VARCHAR,\n"
    "                annotator VARCHAR,\n"
    "                time_control VARCHAR,\n"
    "                move_count SMALLINT,\n"
    "                tags VARCHAR[],\n"
    "                move_tree USMALLINT[],\n"
    "                starting_fen VARCHAR,\n"
    "                min_wp UTINYINT NOT NULL DEFAULT 0,\n"
    "                min_wn UTINYINT NOT NULL DEFAULT 0,\n"
    "                min_wb UTINYINT NOT NULL DEFAULT 0,\n"
    "                min_wr UTINYINT NOT NULL DEFAULT 0,\n"
    "                min_wq UTINYINT NOT NULL DEFAULT 0,\n"
    "                min_bp UTINYINT NOT NULL DEFAULT 0,\n"
    "                min_bn UTINYINT NOT NULL DEFAULT 0,\n"
    "                min_bb UTINYINT NOT NULL DEFAULT 0,\n"
    "                min_br UTINYINT NOT NULL DEFAULT 0,\n"
    "                min_bq UTINYINT NOT NULL DEFAULT 0,\n"
    "                has_promo_w BOOLEAN NOT NULL DEFAULT FALSE,\n"
    "                has_promo_b BOOLEAN NOT NULL DEFAULT FALSE,\n"
    "                created_at TIMESTAMPTZ,\n"
    "                updated_at TIMESTAMPTZ\n"
    "                ,headers MAP(VARCHAR, VARCHAR)\n"
    "            )";

const char* const kAnnotationsTableSql =
    "CREATE TABLE annotations (\n"
    "                game_id INTEGER NOT NULL,\n"
    "                move_id INTEGER NOT NULL,\n"
    "                comment VARCHAR,\n"
    "                starting_comment VARCHAR,\n"
    "                nags UTINYINT[]\n"
    "            )";

void make_database(const std::string& path, const std::vector<std::string>& statements, bool with_tables) {
  duckdb_database db;
  duckdb_connection con;
  ASSERT_EQ(duckdb_open(path.c_str(), &db), DuckDBSuccess) << path;
  ASSERT_EQ(duckdb_connect(db, &con), DuckDBSuccess);
  std::vector<std::string> all;
  if (with_tables) {
    all.push_back(kGamesTableSql);
    all.push_back(kAnnotationsTableSql);
  }
  all.insert(all.end(), statements.begin(), statements.end());
  for (const std::string& sql : all) {
    duckdb_result result;
    const bool ok = duckdb_query(con, sql.c_str(), &result) == DuckDBSuccess;
    const char* err = duckdb_result_error(&result);
    EXPECT_TRUE(ok) << sql << "\n" << (err ? err : "");
    duckdb_destroy_result(&result);
  }
  duckdb_disconnect(&con);
  duckdb_close(&db);
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tavrik-export-XXXXXX").string();
  if (!mkdtemp(pattern.data())) std::abort();
  path = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool file_exists(const std::string& path) { return std::filesystem::exists(path); }

namespace {

std::string slurp_fd(int fd) {
  std::string out;
  char buf[65536];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  return out;
}

ChildResult run_forked(const std::function<void()>& child) {
  std::fflush(stdout);
  std::fflush(stderr);
  char out_name[] = "/tmp/tavrik-child-out-XXXXXX";
  char err_name[] = "/tmp/tavrik-child-err-XXXXXX";
  const int out_fd = mkstemp(out_name);
  const int err_fd = mkstemp(err_name);
  ChildResult r;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out_fd, 1);
    dup2(err_fd, 2);
    child();
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  lseek(out_fd, 0, SEEK_SET);
  lseek(err_fd, 0, SEEK_SET);
  r.out = slurp_fd(out_fd);
  r.err = slurp_fd(err_fd);
  close(out_fd);
  close(err_fd);
  unlink(out_name);
  unlink(err_name);
  return r;
}

}  // namespace

ChildResult run_in_child(const std::function<int()>& body) {
  return run_forked([&] {
    const int status = body();
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(status);
  });
}

ChildResult run_program(const std::vector<std::string>& argv) {
  return run_forked([&] {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
  });
}

}  // namespace tavrik::test

/*
 * Sorts the members of a ZIP archive into jobs and writes them out on parallel threads, while the
 * calling thread polls for a stop request and reports progress. unpack_2cbv does the sorting
 * through one archive handle; each thread then runs extract_2cbv_entries on one group of jobs. The
 * threads share an atomic byte count, an atomic stop flag and a mutex-guarded count of running
 * threads. A thread that fails raises the flag, and the others quit when they next look at it. The
 * temporary folder is kept only once every outcome has been checked.
 */
#include "archive/twocbv_unpack.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

#include "archive/companion_entry.h"
#include "archive/entry_name.h"
#include "archive/temp_folder.h"
#include "archive/unpack_messages.h"
#include "archive/zip_archive.h"
#include "base/checked_worker.h"
#include "io/file.h"
#include "text/ascii_case.h"

namespace tavrik::archive {

namespace {

constexpr size_t kReadChunk = size_t{1} << 20;
constexpr size_t kPartCount = std::size(kTwoCbPartKinds);

ExtractOutcome failed(std::string message) { return {ExtractOutcome::Kind::failed, std::move(message)}; }
ExtractOutcome stopped() { return {ExtractOutcome::Kind::stopped, {}}; }

ExtractOutcome extract_jobs(const std::string& archive_path, const std::vector<ExtractJob>& jobs,
                            std::atomic<uint64_t>& bytes_written, std::atomic<bool>& stop) {
  // A libzip handle is not to be shared between threads, so this opens the archive anew instead of
  // taking the caller's handle.
  Result<ZipArchive> archive = open_2cbv(archive_path);
  if (!archive) return failed(archive.status().message());
  zip_t* z = archive->get();
  std::vector<uint8_t> buffer(kReadChunk);
  for (const ExtractJob& job : jobs) {
    ZipMember member(zip_fopen_index(z, job.member_index, 0));
    if (!member) return failed(bad_entry_message(job.member_index, zip_strerror(z)));
    // Never through a link planted at the target: a ZIP symlink member becomes a plain file.
    io::SysResult<io::Fd> out = io::create_file(job.output_path);
    if (!out.ok()) return failed(write_error_message(job.output_path, out.error));
    if (stop.load()) return stopped();
    uint64_t total = 0;
    for (;;) {
      const zip_int64_t n = zip_fread(member.get(), buffer.data(), buffer.size());
      if (n < 0) {
        const char* name = zip_get_name(z, job.member_index, 0);
        return failed("2CBV: cannot decompress " + std::string(name ? name : "") + ": " +
                      zip_file_strerror(member.get()));
      }
      if (n == 0) break;
      total += static_cast<uint64_t>(n);
      // Tested before the write, so a member never puts more on disk than it declared. With
      // 1,500,000 bytes declared, a first chunk of 1,048,576 passes; a second of 500,000 makes
      // 1,548,576 and fails unwritten.
      if (total > job.declared_size) {
        const char* name = zip_get_name(z, job.member_index, 0);
        return failed("2CBV: " + std::string(name ? name : "") + " is larger than the " +
                      std::to_string(job.declared_size) + " bytes the archive declares");
      }
      if (const int err = io::write_all(out.value.get(), {buffer.data(), static_cast<size_t>(n)})) {
        return failed(write_error_message(job.output_path, err));
      }
      bytes_written.fetch_add(static_cast<uint64_t>(n));
      if (stop.load()) return stopped();
    }
    // Closed by hand because the system may report a write error only at close, and a destructor
    // could not return it.
    if (const int err = out.value.close()) return failed(write_error_message(job.output_path, err));
  }
  return {};
}

// Counts the extraction threads still at work, so the progress loop wakes when they end.
class RunningThreads {
 public:
  void started() {
    std::lock_guard lock(mutex_);
    ++running_;
  }
  void finished() {
    std::lock_guard lock(mutex_);
    --running_;
    ended_.notify_all();
  }
  // True while some thread runs after waiting up to `period` for them all to end.
  bool wait(std::chrono::milliseconds period) {
    std::unique_lock lock(mutex_);
    ended_.wait_for(lock, period, [&] { return running_ == 0; });
    return running_ > 0;
  }
  bool any() {
    std::lock_guard lock(mutex_);
    return running_ > 0;
  }

 private:
  std::mutex mutex_;
  std::condition_variable ended_;
  int running_ = 0;
};

}  // namespace

// An exception from extract_jobs, such as a failed buffer allocation, becomes a failed outcome
// here, so the thread body in unpack_2cbv goes on to call finished(); without that call the
// progress loop would not end.
ExtractOutcome extract_2cbv_entries(const std::string& archive_path, const std::vector<ExtractJob>& jobs,
                                    std::atomic<uint64_t>& bytes_written, std::atomic<bool>& stop) {
  ExtractOutcome outcome;
  try {
    outcome = extract_jobs(archive_path, jobs, bytes_written, stop);
  } catch (...) {
    outcome = failed("2CBV: extraction thread panicked");
  }
  if (outcome.kind != ExtractOutcome::Kind::done) stop.store(true);
  return outcome;
}

Result<CompanionNames> unpack_2cbv(const UnpackRequest& req) {
  Result<ZipArchive> archive = open_2cbv(req.archive_path);
  if (!archive) return archive.status();
  zip_t* z = archive->get();
  // Done after the archive has opened, so an unreadable archive leaves the temporary folder
  // untouched. From the guard on, a return that does not reach keep() removes the folder.
  if (Status s = prepare_temp_folder(req.temp_folder); !s) return s;
  TempFolderGuard guard(req.temp_folder);
  if (req.asset_folder) {
    if (const int error = io::make_folders(*req.asset_folder)) {
      return Status::input_error("Cannot create assets directory " + *req.asset_folder + ": " +
                                 io::error_text(error));
    }
  }

  std::vector<std::vector<ExtractJob>> groups;  // the part groups, then the other jobs
  std::vector<ExtractJob> other;
  std::array<bool, kPartCount> taken{};
  std::optional<std::string> db_name;
  CompanionNames names;
  bool pictures = false;
  const zip_int64_t members = zip_get_num_entries(z, 0);
  for (zip_int64_t m = 0; m < members; ++m) {
    const auto j = static_cast<zip_uint64_t>(m);
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(z, j, 0, &st) != 0) return Status::input_error(bad_entry_message(j, zip_strerror(z)));
    const std::string_view shown = st.name ? st.name : "";
    if (shown.ends_with('/') || shown.ends_with('\\')) continue;
    const char* raw = zip_get_name(z, j, ZIP_FL_ENC_RAW);
    if (raw == nullptr) return Status::input_error(bad_entry_message(j, zip_strerror(z)));
    const std::string name = decode_entry_name(raw);
    // A member without a stated size counts as 0 bytes, so extract_jobs fails it at its first byte
    // of content.
    const uint64_t size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
    const size_t dot = name.rfind('.');
    // A decoded name "Base.2CBH" gives kind "2cbh", part index 0, database name "Base" and the
    // output file "2cbh" in the temporary folder.
    const std::string kind = dot == std::string::npos ? std::string() : ascii_lower(std::string_view(name).substr(dot + 1));
    const auto part = std::find(std::begin(kTwoCbPartKinds), std::end(kTwoCbPartKinds), kind);
    const auto part_index = static_cast<size_t>(part - std::begin(kTwoCbPartKinds));
    if (part_index < kPartCount && !taken[part_index]) {
      taken[part_index] = true;
      if (part_index == 0) db_name = name.substr(0, dot);
      groups.push_back({ExtractJob{req.temp_folder + "/" + kind, j, size}});
    } else if (auto picture = split_companion_entry(name, ".bmp")) {
      if (req.asset_folder) {
        other.push_back({req.temp_folder + "/bmp/" + picture->file, j, size});
        pictures = true;
      }
    } else if (auto companion = split_companion_entry(name, ".html")) {
      // Noted even when no asset folder is given, since the name is part of the result; later HTML
      // members do not replace it.
      if (!names.companion_name) names.companion_name = companion->folder;
      if (req.asset_folder) other.push_back({*req.asset_folder + "/" + companion->file, j, size});
    }
  }
  if (!taken[0] || !taken[1]) return Status::input_error("2CBV archive must contain .2cbh and .2cbg files");
  if (pictures) {
    const std::string bmp = req.temp_folder + "/bmp";
    if (const int error = io::make_folders(bmp)) {
      return Status::input_error(cannot_create_directory_message(bmp, io::error_text(error)));
    }
  }
  if (!other.empty()) groups.push_back(std::move(other));
  uint64_t total = 0;
  for (const auto& group : groups) {
    for (const ExtractJob& job : group) total += job.declared_size;
  }

  std::atomic<uint64_t> written{0};
  std::atomic<bool> stop{false};
  RunningThreads running;
  // Sized before any thread starts, so each thread writes its own element without a lock and
  // nothing reallocates underneath; the elements are read after the joins.
  std::vector<ExtractOutcome> outcomes(groups.size());
  std::vector<CheckedWorker> threads;
  threads.reserve(groups.size());
  std::optional<std::string> start_failure;
  for (size_t g = 0; g < groups.size(); ++g) {
    // Counted before the start: a thread that counted itself might not have run yet when the loop
    // below first asks any(), and the loop would end at once.
    running.started();
    Result<CheckedWorker> worker = CheckedWorker::start([&, g] {
      outcomes[g] = extract_2cbv_entries(req.archive_path, groups[g], written, stop);
      running.finished();
    });
    if (!worker) {
      running.finished();
      stop.store(true);
      start_failure = worker.status().message();
      break;
    }
    threads.push_back(std::move(*worker));
  }
  ProgressGate gate(req.progress);
  // The threads look at `stop` after every chunk they write.
  Status stop_reason;
  while (running.any()) {
    // The first stop reason is kept and the check is not asked again; the loop runs on until the
    // threads have noticed the flag.
    if (stop_reason.is_ok() && !(stop_reason = req.stop_status()).is_ok()) stop.store(true);
    gate.update(written.load(), total);
    running.wait(std::chrono::milliseconds(100));
  }
  // The bodies catch what extraction throws (extract_2cbv_entries).
  for (size_t g = 0; g < threads.size(); ++g) {
    if (Status joined = threads[g].join("2CBV: extraction thread panicked"); !joined.is_ok()) {
      outcomes[g] = failed(joined.message());
    }
  }
  // A start failure or a stop request comes first because either can make threads end as
  // `stopped`, which is no error in itself. Of several failed groups, the earliest in group order
  // is reported.
  if (start_failure) return Status::internal_error("Cannot start an extraction thread: " + *start_failure);
  if (!stop_reason.is_ok()) return stop_reason;
  for (const ExtractOutcome& o : outcomes) {
    if (o.kind == ExtractOutcome::Kind::failed) return Status::input_error(o.message);
  }
  // The loop can end before it has seen the last bytes counted, so the full total is reported
  // here.
  if (req.progress) req.progress(UnpackProgress{total, total});
  if (!names.companion_name && db_name) names.missing_companion = *db_name + ".html";
  guard.keep();
  return names;
}

}  // namespace tavrik::archive

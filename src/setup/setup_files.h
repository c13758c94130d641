#pragma once
// The file actions of the installer and uninstaller, behind one small
// interface: the jobs decide what to write and remove, this carries it out.
// Tests wrap the real one to make a folder refuse writes.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.h"

namespace vesk {

// Held while a job runs: a second install or uninstall waits its turn.
class SetupLock {
 public:
  virtual ~SetupLock() = default;
};

class SetupFiles {
 public:
  virtual ~SetupFiles() = default;
  // One folder; its parent must exist. Fails when something else is there.
  virtual Result<void> make_folder(const std::filesystem::path& dir) = 0;
  // Writes beside the target under a temporary name, then renames over it:
  // the target is whole before and after, never half written. A program
  // that runs from the old file keeps running. A link at the target is
  // refused, never written through.
  virtual Result<void> write_file(const std::filesystem::path& target, std::string_view bytes,
                                  bool executable) = 0;
  virtual Result<void> copy_file(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
  virtual Result<void> make_link(const std::filesystem::path& link, const std::filesystem::path& target) = 0;
  // A file or a link itself (a link is never followed).
  virtual Result<void> remove_file(const std::filesystem::path& path) = 0;
  // Only when empty.
  virtual Result<void> remove_empty_folder(const std::filesystem::path& dir) = 0;
  // A folder with everything in it; links inside are removed, not followed.
  virtual Result<void> remove_tree(const std::filesystem::path& dir) = 0;
  // None when another process holds the lock at path.
  virtual std::unique_ptr<SetupLock> try_lock(const std::filesystem::path& path) = 0;
  // Runs a desktop tool found on the command path, waiting for it; false
  // when there is none or it failed. Arguments go straight to the program.
  virtual bool run_tool(const std::string& name, const std::vector<std::string>& args) = 0;
  virtual void pause(std::chrono::milliseconds d) = 0;
};

// The real file system. run_tool starts programs through `runner`.
using ToolRunner = std::function<bool(const std::string& name, const std::vector<std::string>& args)>;
std::unique_ptr<SetupFiles> disk_setup_files(ToolRunner runner);

// The system's text for an error number, as the steps' messages show it.
std::string error_text(int err);

}  // namespace vesk

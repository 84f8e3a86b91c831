// The one warning of a ChessBase import whose asset folder cannot be made: the pictures and
// companion files it would hold are then missing, and the run goes on without them.
#pragma once

#include <string>

namespace tavrik::chessbase {

class AssetFolderWarning {
 public:
  explicit AssetFolderWarning(bool progress) : progress_(progress) {}

  // The first time only: "warning: cannot write {folder}: {error}", or with --progress the
  // JSON line {"type":"warning","code":"cannot_write","path":...,"error":...}.
  void report(const std::string& folder, int error);

 private:
  bool progress_;
  bool given_ = false;
};

}  // namespace tavrik::chessbase

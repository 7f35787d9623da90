/*
 * Finds the folder of a file target with SplitTargetName, drops the base name and hands the folder
 * to RemoveAbandonedTempFiles.
 */
#include "platform/target_path.h"

#include "platform/paths.h"
#include "platform/temp_files.h"

namespace kelvador {

void RemoveAbandonedTempFilesBeside(const TargetPath& target) {
  if (target.kind != TargetPath::Kind::kFile) return;
  std::string folder;
  std::string base;
  SplitTargetName(target.path, &folder, &base);
  RemoveAbandonedTempFiles(folder);
}

}  // namespace kelvador

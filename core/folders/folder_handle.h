// Folders reached through open handles rather than paths, so that a folder
// deeper than the longest path the system accepts is still listed and its
// images opened, and no folder is ever entered through a link.
#pragma once

#include <memory>
#include <string>
#include <utility>

namespace brenvik {

// One open folder. Its files and sub-folders are opened relative to it; the
// path is kept for display only and may be of any length. Shared by the
// listing of the folder and the reads of its images, and closed with the last.
class FolderHandle {
 public:
  // Opens the folder PATH (bytes, with or without the trailing separator).
  // Null, with the errno value in *ERROR, when it is no folder or cannot be read.
  static std::shared_ptr<const FolderHandle> Open(const std::string& path, int* error);

  // Opens the sub-folder NAME, never through a link: a link, a file or a
  // folder gone since it was listed gives null with the errno value in *ERROR.
  std::shared_ptr<const FolderHandle> OpenChild(const std::string& name, int* error) const;

  ~FolderHandle();
  FolderHandle(const FolderHandle&) = delete;
  FolderHandle& operator=(const FolderHandle&) = delete;

  // The folder's path as the program keeps it: raw bytes ending in the separator.
  const std::string& path() const { return path_; }
  // True for the file system's root folder, which has no parent entry.
  bool is_file_system_root() const { return file_system_root_; }

  // True when the folder has been removed since it was opened.
  bool Removed() const;

  // True when the folder's entries may be listed and its files opened.
  bool Readable() const;

  // True when NAME (a link followed) is a regular file of no bytes.
  bool HoldsEmptyFile(const std::string& name) const;
  // True when the folder lies on a network share (NFS, SMB, a FUSE mount
  // such as sshfs): each read there waits for the server, so an image is
  // better read in one request. Told by the folder the search starts from;
  // the folders below take it from there.
  bool on_network() const { return on_network_; }

#ifndef _WIN32
  // The open descriptor, for the *at() calls.
  int descriptor() const { return descriptor_; }
#endif

 private:
  FolderHandle(int descriptor, std::string path, bool file_system_root, bool on_network)
      : descriptor_(descriptor),
        path_(std::move(path)),
        file_system_root_(file_system_root),
        on_network_(on_network) {}

  int descriptor_ = -1;  // unused where folders are reached by path
  std::string path_;
  bool file_system_root_ = false;
  bool on_network_ = false;
};

// The way from the search root to one folder below it: the root's open handle
// and one name per step. Kept for every folder of a large tree, so it holds no
// handle of its own; Open() walks the steps afresh, each without following a
// link, so a folder replaced by a link meanwhile is not entered.
class FolderRoute {
 public:
  // The route to the root folder itself.
  static std::shared_ptr<const FolderRoute> ToRoot(std::shared_ptr<const FolderHandle> root);
  // The route one step further, to the sub-folder NAME of PARENT.
  static std::shared_ptr<const FolderRoute> ToChild(std::shared_ptr<const FolderRoute> parent,
                                                    const std::string& name);

  // The folder's path, raw bytes ending in the separator.
  const std::string& path() const { return path_; }
  // The last step's folder name; empty for the root.
  const std::string& name() const { return name_; }

  // Opens the folder; null with the errno value in *ERROR when a step fails.
  std::shared_ptr<const FolderHandle> Open(int* error) const;

 private:
  FolderRoute() = default;

  std::shared_ptr<const FolderHandle> root_;  // set on the root's route only
  std::shared_ptr<const FolderRoute> parent_;
  std::string name_;
  std::string path_;
};

}  // namespace brenvik

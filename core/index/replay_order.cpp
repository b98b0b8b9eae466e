#include "core/index/replay_order.h"

#include <algorithm>
#include <map>
#include <memory>
#include <unordered_map>

#include "core/folders/folder_listing.h"
#include "core/text/file_names.h"
#include "core/text/text_helpers.h"

namespace brenvik {
namespace {

// A folder on the way from the top to the folders that hold images: folders
// between them hold none and are in no list, but decide the order.
struct FolderNode {
  std::string path;
  std::vector<std::string> child_names;
  std::map<std::string, std::unique_ptr<FolderNode>> children;
  std::vector<const StoredImage*> images;
};

FolderNode* ChildOf(FolderNode& node, const std::string& name) {
  std::unique_ptr<FolderNode>& child = node.children[name];
  if (child == nullptr) {
    child = std::make_unique<FolderNode>();
    child->path = node.path + name + kPathSeparator;
    node.child_names.push_back(name);
  }
  return child.get();
}

// The children of NODE in listing order.
std::vector<FolderNode*> SortedChildren(FolderNode& node) {
  std::sort(node.child_names.begin(), node.child_names.end(), ListedBefore);
  std::vector<FolderNode*> children;
  for (const std::string& name : node.child_names) children.push_back(node.children[name].get());
  return children;
}

void Emit(const IndexSnapshot& snapshot, FolderNode& node, std::vector<ReplayFolder>& out) {
  if (node.images.empty()) return;
  struct Named {
    std::string name;
    int group;
    const StoredImage* image;
  };
  std::vector<Named> named;
  named.reserve(node.images.size());
  for (const StoredImage* image : node.images) {
    std::string name = snapshot.NameOf(*image);
    const int group = ImageListGroup(name);
    named.push_back({std::move(name), group, image});
  }
  std::stable_sort(named.begin(), named.end(), [](const Named& a, const Named& b) {
    if (a.group != b.group) return a.group < b.group;
    return ListedBefore(a.name, b.name);
  });
  ReplayFolder folder{node.path, {}};
  for (const Named& each : named) folder.images.push_back(each.image);
  out.push_back(std::move(folder));
}

}  // namespace

bool ListedBefore(const std::string& a, const std::string& b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    const unsigned char fa = static_cast<unsigned char>(AsciiUpper(a[i]));
    const unsigned char fb = static_cast<unsigned char>(AsciiUpper(b[i]));
    if (fa != fb) return fa < fb;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

int ImageListGroup(const std::string& name) {
  static const char* const kGroups[][4] = {
      {"ATR"}, {"XFD"}, {"DCM"}, {"ATX"}, {"PRO"}, {"ATR.GZ", "ATZ", "XFD.GZ", "XFZ"}, {"ZIP", "7Z"},
  };
  int group = 0;
  for (const auto& extensions : kGroups) {
    for (const char* extension : extensions) {
      if (extension != nullptr && MatchesExtensionMask(name, extension)) return group;
    }
    ++group;
  }
  return group;
}

std::vector<ReplayFolder> ReplayOrder(const IndexSnapshot& snapshot, const std::string& top) {
  FolderNode root;
  root.path = top;
  // Each folder's node, found once per folder.
  std::unordered_map<const std::string*, FolderNode*> nodes;
  for (const StoredImage& image : snapshot.images()) {
    if (image.damaged) continue;  // nothing of it can be replayed
    const std::string& path = snapshot.FolderOf(image);
    if (path.compare(0, top.size(), top) != 0) continue;
    FolderNode*& node = nodes[&path];
    if (node == nullptr) {
      node = &root;
      std::size_t start = top.size();
      while (start < path.size()) {
        const std::size_t end = path.find(kPathSeparator, start);
        if (end == std::string::npos) break;
        node = ChildOf(*node, path.substr(start, end - start));
        start = end + 1;
      }
    }
    node->images.push_back(&image);
  }
  std::vector<ReplayFolder> order;
  Emit(snapshot, root, order);
  if (order.empty()) order.push_back({top, {}});  // the top folder comes first, images or none
  // As FINDDIR: a folder's sub-folders are listed together, then each is
  // entered in turn; the levels wait on a stack of their own.
  struct Level {
    std::vector<FolderNode*> folders;
    std::size_t next = 0;
  };
  std::vector<Level> levels;
  levels.push_back({SortedChildren(root)});
  for (FolderNode* folder : levels.back().folders) Emit(snapshot, *folder, order);
  while (!levels.empty()) {
    Level& level = levels.back();
    if (level.next == level.folders.size()) {
      levels.pop_back();
      continue;
    }
    FolderNode* entered = level.folders[level.next++];
    std::vector<FolderNode*> inside = SortedChildren(*entered);
    for (FolderNode* folder : inside) Emit(snapshot, *folder, order);
    levels.push_back({std::move(inside)});
  }
  return order;
}

}  // namespace brenvik

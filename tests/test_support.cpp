/*
 * Packs test pictures into a game's media archive: each bitmap is encoded, then the built archive
 * replaces kv_gra.kvl.
 */
#include "test_support.h"

#include "data/archive.h"
#include "picture_encoder.h"

namespace kv::test {

void AddPictures(const std::string& gameDir, const std::map<std::string, Bitmap>& pictures) {
  std::vector<ArchiveMember> members;
  // Members follow the map's order, so pictures go in sorted by name.
  for (const auto& [name, bitmap] : pictures) members.push_back({name, tool::EncodePackedPicture(bitmap, true, false)});
  auto built = BuildArchive(ArchiveFormat::Media, members);
  WriteFileAtomically(JoinPath(gameDir, "kv_gra.kvl"), built.value());
}

}  // namespace kv::test

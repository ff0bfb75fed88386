// kvtool: lists, extracts and packs game archives, converts pictures and
// builds game folders.

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/files.h"
#include "base/numbers.h"
#include "base/png.h"
#include "base/sjis.h"
#include "data/archive.h"
#include "game_builder.h"
#include "graphics/picture.h"
#include "picture_encoder.h"
#include "script_source.h"

namespace {

namespace fs = std::filesystem;
using kv::ArchiveFormat;

const char kUsage[] =
    "usage:\n"
    "  kvtool list [--script|--media] ARCHIVE\n"
    "  kvtool extract [--script|--media] [--utf8] ARCHIVE [NAME...] -o DIR\n"
    "  kvtool pack --script [--sjis] OUT.kvl FILE...\n"
    "  kvtool pack --media [--name-length L] OUT.kvl FILE...\n"
    "  kvtool build SRC_DIR OUT_DIR\n"
    "  kvtool picture decode FILE|ARCHIVE:NAME OUT.png\n"
    "  kvtool picture encode IN.png OUT [--rle] [--delta]\n"
    "Script archives are kv_data*.kvl unless --script or --media says otherwise.\n";

int Fail(const std::string& message) {
  std::fprintf(stderr, "kvtool: %s\n", message.c_str());
  return 1;
}

int Usage(const std::string& message) {
  std::fprintf(stderr, "kvtool: %s\n%s", message.c_str(), kUsage);
  return 2;
}

// The index format of an archive: script archives are the kv_data files.
ArchiveFormat FormatOf(const std::string& path, const std::string& forced) {
  if (forced == "--script") return ArchiveFormat::Script;
  if (forced == "--media") return ArchiveFormat::Media;
  std::string name = kv::UpperSjis(fs::path(path).filename().string());
  return name.rfind("KV_DATA", 0) == 0 ? ArchiveFormat::Script : ArchiveFormat::Media;
}

bool OpenIndex(const std::string& path, ArchiveFormat format, kv::ArchiveIndex& index, std::string& error) {
  auto result = kv::OpenArchiveIndex(path, format);
  if (!result.index) {
    error = path + ": " + (result.error == "cannot open" ? "cannot open" : "not a valid archive (" + result.error + ")");
    return false;
  }
  index = std::move(*result.index);
  return true;
}

// A member name as a safe file name on disk.
std::string DiskName(const std::string& sjisName) {
  std::string name = kv::SjisToUtf8(sjisName);
  for (char& c : name)
    if (c == '/' || c == '\\') c = '_';
  if (name.empty() || name[0] == '.') name = "_" + name;
  return name;
}

int List(const std::vector<std::string>& args) {
  std::string forced, path;
  for (const auto& a : args) {
    if (a == "--script" || a == "--media") forced = a;
    else if (path.empty()) path = a;
    else return Usage("list takes one archive");
  }
  if (path.empty()) return Usage("list needs an archive");
  kv::ArchiveIndex index;
  std::string error;
  if (!OpenIndex(path, FormatOf(path, forced), index, error)) return Fail(error);
  for (int i = 0; i < index.count; ++i)
    std::printf("%s\t%d\t%d\n", kv::SjisToUtf8(index.storedNames[i]).c_str(), index.offsets[i], index.sizes[i]);
  return 0;
}

int Extract(const std::vector<std::string>& args) {
  std::string forced, path, outDir;
  bool utf8 = false;
  std::vector<std::string> names;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--script" || a == "--media") forced = a;
    else if (a == "--utf8") utf8 = true;
    else if (a == "-o") {
      if (++i >= args.size()) return Usage("-o needs a folder");
      outDir = args[i];
    } else if (path.empty()) path = a;
    else names.push_back(a);
  }
  if (path.empty() || outDir.empty()) return Usage("extract needs an archive and -o DIR");
  const ArchiveFormat format = FormatOf(path, forced);
  kv::ArchiveIndex index;
  std::string error;
  if (!OpenIndex(path, format, index, error)) return Fail(error);
  if (!kv::MakeDirectories(outDir)) return Fail("cannot create " + outDir);

  std::vector<int> positions;
  if (names.empty()) {
    for (int i = 0; i < index.count; ++i) positions.push_back(i);
  } else {
    for (const auto& n : names) {
      int pos = index.Lookup(kv::Utf8ToSjis(n));
      if (pos < 0) return Fail(path + ": no member " + n);
      positions.push_back(pos);
    }
  }
  for (int pos : positions) {
    auto data = kv::ReadMember(index, pos);
    const std::string name = DiskName(index.storedNames[pos]);
    if (!data) return Fail(path + ": member " + name + " lies outside the file");
    std::string outPath;
    std::string text;
    std::span<const uint8_t> bytes = *data;
    if (format == ArchiveFormat::Script) {
      text = kv::tool::ScriptMemberToSource(*data, utf8 ? kv::tool::SourceEncoding::Utf8 : kv::tool::SourceEncoding::Sjis);
      bytes = std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size());
      outPath = kv::JoinPath(outDir, name + (utf8 ? ".txt" : ".S"));
    } else {
      outPath = kv::JoinPath(outDir, name);
    }
    if (!kv::WriteFileAtomically(outPath, bytes)) return Fail("cannot write " + outPath);
  }
  return 0;
}

int Pack(const std::vector<std::string>& args) {
  kv::tool::PackOptions options;
  bool haveKind = false;
  std::string out;
  std::vector<std::string> files;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--script" || a == "--media") {
      options.script = a == "--script";
      haveKind = true;
    } else if (a == "--sjis") {
      options.sjisSources = true;
    } else if (a == "--name-length") {
      if (++i >= args.size()) return Usage("--name-length needs a number");
      auto n = kv::ParseStrictInt(args[i]);
      if (!n || *n < 2 || *n > kv::kMaxMediaNameLength) return Usage("bad name length " + args[i]);
      options.nameLength = *n;
    } else if (out.empty()) {
      out = a;
    } else {
      files.push_back(a);
    }
  }
  if (!haveKind) return Usage("pack needs --script or --media");
  if (out.empty() || files.empty()) return Usage("pack needs an output archive and files");
  std::string error;
  if (!kv::tool::PackFiles(out, files, options, error)) return Fail(error);
  return 0;
}

int Build(const std::vector<std::string>& args) {
  if (args.size() != 2) return Usage("build needs SRC_DIR and OUT_DIR");
  std::string error;
  if (!kv::tool::BuildGame(args[0], args[1], error)) return Fail(error);
  return 0;
}

// A picture member from a file, or from an archive as ARCHIVE:NAME. JPEG
// members are those of kv_gjp archives and any that start like a JPEG file.
int DecodePicture(const std::string& in, const std::string& out) {
  std::vector<uint8_t> bytes;
  bool jpeg = false;
  std::error_code ec;
  const size_t colon = in.rfind(':');
  if (fs::is_regular_file(in, ec) || colon == std::string::npos) {
    auto file = kv::ReadWholeFile(in);
    if (!file) return Fail(in + ": cannot read");
    bytes = std::move(*file);
  } else {
    const std::string path = in.substr(0, colon), name = in.substr(colon + 1);
    kv::ArchiveIndex index;
    std::string error;
    if (!OpenIndex(path, ArchiveFormat::Media, index, error)) return Fail(error);
    const int position = index.Lookup(kv::Utf8ToSjis(name));
    if (position < 0) return Fail(path + ": no member " + name);
    auto member = kv::ReadMember(index, position);
    if (!member) return Fail(path + ": member " + name + " lies outside the file");
    bytes = std::move(*member);
    jpeg = kv::UpperSjis(fs::path(path).filename().string()).rfind("KV_GJP", 0) == 0;
  }
  jpeg = jpeg || (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8);
  kv::PictureResult picture = jpeg ? kv::DecodeJpeg(bytes) : kv::DecodePackedPicture(bytes);
  if (!picture.bitmap) return Fail(in + ": " + picture.error);
  if (!kv::WritePng(out, *picture.bitmap)) return Fail("cannot write " + out);
  return 0;
}

int EncodePicture(const std::vector<std::string>& args) {
  bool runLength = false, delta = false;
  std::vector<std::string> paths;
  for (const auto& a : args) {
    if (a == "--rle") runLength = true;
    else if (a == "--delta") delta = true;
    else paths.push_back(a);
  }
  if (paths.size() != 2) return Usage("picture encode needs IN.png and OUT");
  kv::Bitmap bitmap;
  std::string error;
  if (!kv::tool::ReadPng(paths[0], bitmap, error)) return Fail(error);
  const auto member = kv::tool::EncodePackedPicture(bitmap, runLength, delta);
  if (!kv::WriteFileAtomically(paths[1], member)) return Fail("cannot write " + paths[1]);
  const double raw = static_cast<double>(bitmap.Width()) * bitmap.Height() * 3;
  std::printf("%s: %.0f -> %zu bytes (%.1f%%)\n", fs::path(paths[0]).filename().string().c_str(), raw,
              member.size(), 100.0 * static_cast<double>(member.size()) / raw);
  return 0;
}

int Picture(const std::vector<std::string>& args) {
  if (!args.empty() && args[0] == "decode") {
    if (args.size() != 3) return Usage("picture decode needs a member and OUT.png");
    return DecodePicture(args[1], args[2]);
  }
  if (!args.empty() && args[0] == "encode") return EncodePicture({args.begin() + 1, args.end()});
  return Usage("picture needs decode or encode");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage("no command");
  std::string command = argv[1];
  std::vector<std::string> args(argv + 2, argv + argc);
  if (command == "list") return List(args);
  if (command == "extract") return Extract(args);
  if (command == "pack") return Pack(args);
  if (command == "build") return Build(args);
  if (command == "picture") return Picture(args);
  if (command == "--help" || command == "-h" || command == "help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  return Usage("unknown command " + command);
}

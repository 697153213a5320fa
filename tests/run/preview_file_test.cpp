/*
 * Checks how a preview report gets its place and name: previewFolderFor picks the folder,
 * previewFileName builds a name from the time and an attempt number, writePreviewFile goes on to
 * the next name while one is taken, and cutAtFront shortens a path from the left. The time is
 * fixed and the folders are temporary, so the resulting path can be worked out in advance.
 */
#include "run/preview_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "storage/file_system.h"
#include "support/temp_directory.h"

namespace treskavine {
namespace {

using testing::TempDirectory;

constexpr std::time_t kWhen = 1'700'000'000;

std::string stamp() {
  std::tm local{};
  // The expected names are in local time, so they hold in whatever time zone the tests run.
  localtime_r(&kWhen, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return text;
}

TEST(PreviewFile, NamesCarryTheTimeAndACountOnAClash) {
  EXPECT_EQ(previewFileName(kWhen, 1), "treskavine-preview-" + stamp() + ".txt");
  EXPECT_EQ(previewFileName(kWhen, 2), "treskavine-preview-" + stamp() + "-2.txt");
  EXPECT_EQ(previewFileName(kWhen, 13), "treskavine-preview-" + stamp() + "-13.txt");
}

#ifndef _WIN32
TEST(PreviewFile, IsCreatedAfreshNeverThroughALinkAndWithTheUmask) {
  TempDirectory folder;
  TempDirectory elsewhere;
  const std::string first = previewFileName(kWhen, 1);
  folder.write(previewFileName(kWhen, 2), {'o', 'l', 'd'});
  // A link planted at the first name, to a file that does not exist yet.
  ASSERT_EQ(symlink((elsewhere.path() + "target").c_str(), (folder.path() + first).c_str()), 0);

  const mode_t old = umask(027);
  PosixFileSystem fileSystem;
  // The link takes name 1 and the old file name 2, so the report lands under name 3.
  const std::string path = writePreviewFile(fileSystem, folder.path(), kWhen, "the report\n");
  // The mask belongs to the whole process; it is put back before a failed ASSERT can leave the
  // test.
  umask(old);

  EXPECT_EQ(path, folder.path() + previewFileName(kWhen, 3));
  EXPECT_EQ(folder.read(previewFileName(kWhen, 3)),
            (std::vector<std::uint8_t>{'t', 'h', 'e', ' ', 'r', 'e', 'p', 'o', 'r', 't', '\n'}));
  EXPECT_FALSE(elsewhere.exists("target")) << "the link was followed";
  EXPECT_EQ(folder.read(previewFileName(kWhen, 2)), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
  struct stat status {};
  ASSERT_EQ(stat(path.c_str(), &status), 0);
  // Read and write for all, 0666, less the mask 027 leaves 0640.
  EXPECT_EQ(status.st_mode & 07777, 0640u);
}

TEST(PreviewFile, GoesToTheCurrentFolderUnlessItIsTheDataDirectoryOrCannotBeWritten) {
  TempDirectory data;
  TempDirectory current;
  TempDirectory home;
  const std::string noFolder = home.path() + "missing";
  EXPECT_EQ(previewFolderFor(data.path(), current.path(), home.path()), current.path());
  // The same directory under another spelling is still the data directory.
  EXPECT_EQ(previewFolderFor(data.path() + ".", data.path(), home.path()), home.path());
  EXPECT_EQ(previewFolderFor(data.path(), noFolder, home.path()), home.path());
  EXPECT_EQ(previewFolderFor(data.path(), "", home.path()), home.path());
  EXPECT_EQ(previewFolderFor(data.path(), data.path(), data.path()), std::nullopt);
  EXPECT_EQ(previewFolderFor(data.path(), noFolder, noFolder), std::nullopt);
  // Root may write despite the mode bits, so the check would fail for that user.
  if (geteuid() != 0) {
    ASSERT_EQ(chmod(current.path().c_str(), 0555), 0);
    EXPECT_EQ(previewFolderFor(data.path(), current.path(), home.path()), home.path());
    chmod(current.path().c_str(), 0755);
  }
}
#endif

TEST(PreviewFile, LongPathsAreCutAtTheFront) {
  EXPECT_EQ(cutAtFront("/a/b", 79), "/a/b");
  const std::string exact(79, 'x');
  EXPECT_EQ(cutAtFront(exact, 79), exact);
  const std::string longer = "/" + std::string(90, 'd') + "/treskavine-preview.txt";
  const std::string cut = cutAtFront(longer, 79);
  EXPECT_EQ(cut.size(), 79u);
  // The 114 characters lose their first 38: three dots and the last 76 make 79.
  EXPECT_EQ(cut, "..." + longer.substr(longer.size() - 76));
}

}  // namespace
}  // namespace treskavine

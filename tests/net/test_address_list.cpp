#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/KivoraError.h"
#include "filelist/DistributedList.h"
#include "net/AddressList.h"
#include "tests/support/TestSupport.h"

namespace kivora::net {
namespace {

struct AddressCase {
  const char* given;
  const char* url;
  const char* mirror;
  const char* fileName;
};

TEST(ParseAddress, MatchesAFileByItsLastSegmentDecoded) {
  const AddressCase cases[] = {
      {"http://h/a/b/set%2000.png?x=1", "http://h/a/b/set%2000.png?x=1", "http://h:80/a/b/",
       "set 00.png"},
      {"HTTPS://h:8443/set.kvr", "https://h:8443/set.kvr", "https://h:8443/", "set.kvr"},
      {"ftp://u@h/d/p01.png", "ftp://u@h/d/p01.png", "ftp://h:21/d/", "p01.png"},
      {"sftp://u@h:2222/~/d/p01.png", "sftp://u@h:2222/~/d/p01.png", "sftp://h:2222/~/d/",
       "p01.png"},
      {"s3://bucket/a/p01.png", "s3://bucket/a/p01.png", "s3://bucket/a/", "p01.png"},
      {"http://h/資料/分割 00.png", "http://h/%E8%B3%87%E6%96%99/%E5%88%86%E5%89%B2%2000.png",
       "http://h:80/%E8%B3%87%E6%96%99/", "分割 00.png"},
      {"http://h/a/..%2F..%2Fevil.kvr", "http://h/a/..%2F..%2Fevil.kvr", "http://h:80/a/",
       "../../evil.kvr"},
  };
  for (const AddressCase& c : cases) {
    const Address a = ParseAddress(c.given);
    EXPECT_EQ(a.url, c.url) << c.given;
    EXPECT_EQ(a.mirror, c.mirror) << c.given;
    EXPECT_EQ(a.fileName, c.fileName) << c.given;
  }
}

TEST(ParseAddress, RefusesOtherSchemesPasswordsAndS3WithoutBucket) {
  for (const char* given :
       {"file:///etc/passwd", "FILE:///etc/passwd", "gopher://h/set.kvr", "scp://h/set.kvr",
        "dict://h/set.kvr", "ftp://u:secret@h/set.kvr", "https://u:secret@bad host/x",
        "https://u:secret/x@h/y", "gopher://u:secret@h/x", "s3:///set.kvr", "s3://b:99/set.kvr",
        "s3://b"}) {
    try {
      ParseAddress(given);
      ADD_FAILURE() << given;
    } catch (const KivoraError& e) {
      EXPECT_EQ(e.Text().In(Language::English).find("secret"), std::string::npos) << given;
    }
  }
}

TEST(SiblingAddress, NamesTheFileInTheSameFolderWithoutTheQuery) {
  const Address a = SiblingAddress(ParseAddress("http://h/a/set.kvr?token=1#top"), "分割 01.png");
  std::string url = a.url;  // percent-encoding is the same in either case
  std::transform(url.begin(), url.end(), url.begin(), [](char c) { return std::tolower(c); });
  EXPECT_EQ(url, "http://h/a/%e5%88%86%e5%89%b2%2001.png");
  EXPECT_EQ(a.fileName, "分割 01.png");
  EXPECT_EQ(a.mirror, "http://h:80/a/");
}

TEST(AddressList, ReadsTheDistributedListTheFileListPageWritesIntoMirrorsByName) {
  const test::TempDir dir;
  std::vector<filelist::FileListRow> rows;
  for (const char* mirror : {"http://m1/d/", "ftp://m2/d/"})
    for (const char* name : {"分割.kvr", "分割00.png", "分割01.png"})
      rows.push_back({mirror, name, ""});
  filelist::SaveDistributedList(rows, dir / "list.txt", false, "BIG5");
  std::vector<Address> addresses;
  for (const std::string& line : ReadListLines(dir / "list.txt", "BIG5"))
    addresses.push_back(ParseAddress(line));
  std::vector<FileAddresses> groups = GroupByFileName(addresses);
  std::sort(groups.begin(), groups.end(),
            [](const auto& x, const auto& y) { return x.fileName < y.fileName; });
  ASSERT_EQ(groups.size(), 3u);
  for (size_t i = 0; i < groups.size(); ++i) {
    EXPECT_EQ(groups[i].fileName, rows[i].fileName);
    ASSERT_EQ(groups[i].addresses.size(), 2u);
    std::vector<std::string> mirrors{groups[i].addresses[0].host, groups[i].addresses[1].host};
    std::sort(mirrors.begin(), mirrors.end());
    EXPECT_EQ(mirrors, (std::vector<std::string>{"ftp://m2:21", "http://m1:80"}));
  }
}

}  // namespace
}  // namespace kivora::net

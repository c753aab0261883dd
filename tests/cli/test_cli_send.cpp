// kivora-cli send against real servers on 127.0.0.1: nginx as WebDAV (one root with a
// small largest body) and pyftpdlib's FTP server; the written lists brought back by fetch,
// aria2c and sha256sum.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>

#include "net/SendOperation.h"
#include "tests/cli/CliTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/S3Server.h"
#include "tests/support/SendServers.h"
#include "tests/support/SshServer.h"
#include "tests/support/TestSupport.h"

namespace kivora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class SendTest : public ::testing::Test {
 protected:
  test::TempDir dir;
  fs::path set = dir / "set", dav0 = dir / "dav0", dav1 = dir / "dav1", small = dir / "small",
           ftp = dir / "ftp";
  std::vector<std::uint8_t> source = test::RandomBytes(400000, 11);
  std::unique_ptr<test::DavServer> dav;
  test::FolderFiles split;  // the set as split, without the source

  void SetUp() override {
    for (const fs::path& p : {set, dav0, dav1, small, ftp, dir / "nginx"})
      fs::create_directories(p);
    dav = std::make_unique<test::DavServer>(
        dir / "nginx", std::vector<test::DavRoot>{{dav0}, {dav1}, {small, "40k"}});
    if (!dav->Running()) GTEST_SKIP() << dav->Why();
    test::WriteBytes(set / "data.bin", source);
  }
  std::string Def() const { return (set / "data.kvr").string(); }
  void Split(int recovery) {
    ASSERT_EQ(test::RunCli({"split", (set / "data.bin").string(), "-s", "64", "--plain",
                            "--recovery", std::to_string(recovery)})
                  .code,
              0);
    split = test::FolderContent(set);
    split.erase("data.bin");
  }
  const test::FolderFiles& SetFiles() const { return split; }
  // Every file under a name of the set on the host is that file, byte for byte.
  void ExpectOnlyWholeFiles(const fs::path& host) {
    const test::FolderFiles& files = SetFiles();
    for (const auto& [name, bytes] : test::FolderContent(host))
      if (files.contains(name)) {
        EXPECT_EQ(bytes, files.at(name)) << name;
      }
  }
};

TEST_F(SendTest, SpreadOverWebDavFtpSftpAndS3LetsAnyOneHostVanish) {
  test::FtpServer server(ftp, dir / "ftp.log");
  test::SshServer ssh(dir / "ssh");
  test::S3Server s3(dir / "s3");
  for (const std::string& why : {server.Why(), ssh.Why(), s3.Why()})
    if (!why.empty()) GTEST_SKIP() << why;
  ::setenv("AWS_ACCESS_KEY_ID", s3.KeyId().c_str(), 1);
  ::setenv("AWS_SECRET_ACCESS_KEY", s3.Secret().c_str(), 1);
  ASSERT_TRUE(s3.CreateBucket("sets"));
  const std::vector<std::string> access{"--known-hosts", ssh.KnownHosts().string(), "--ssh-key",
                                        ssh.UserKey().string()};
  const auto with = [&](std::vector<std::string> args, const std::string& endpoint) {
    args.insert(args.end(), access.begin(), access.end());
    args.insert(args.end(), {"--s3-endpoint", endpoint});
    return test::RunCli(args);
  };
  Split(1);
  const fs::path sftp = dir / "sftp";
  const std::vector<std::string> send{
      "send", Def(),         "--to", dav->Url(0) + "s/", "--to",    server.Url() + "s/",
      "--to", ssh.Url(sftp), "--to", "s3://sets/s/",     "--spread"};
  // Too few recovery parts: nothing goes, and the refusal says what to add.
  const auto refused = with(send, s3.Endpoint());
  EXPECT_EQ(refused.code, 1);
  EXPECT_TRUE(dav->Requests(0).empty() && server.Commands("STOR").empty());
  std::smatch hint;
  ASSERT_TRUE(std::regex_search(refused.err, hint, std::regex("add-recovery \\S+ (\\d+)")))
      << refused.err;
  ASSERT_EQ(test::RunCli({"add-recovery", Def(), hint[1]}).code, 0);
  auto json = send;
  json.push_back("--json");
  const auto sent = with(json, s3.Endpoint());
  ASSERT_EQ(sent.code, 0) << sent.err;
  // S3 and the FTP server without XCRC: S3 keeps the CRC-32 it was sent; the others lengths.
  const nlohmann::json document = nlohmann::json::parse(sent.out);
  for (const auto& copy : document["send"]["copies"]) {
    EXPECT_TRUE(copy["lengthProved"].get<bool>());
    EXPECT_EQ(copy["crcProved"].get<bool>(), copy["host"] == "s3://sets/s/") << copy["name"];
  }

  // Each host in turn is gone: its folder, or for S3 the whole endpoint.
  const std::vector<fs::path> folders{dav0 / "s", ftp / "s", sftp, {}};
  for (size_t lost = 0; lost < folders.size(); ++lost) {
    if (!folders[lost].empty()) fs::rename(folders[lost], dir / "gone");
    const fs::path out = dir / ("out" + std::to_string(lost));
    const auto fetched =
        with({"fetch", (set / "data_list_distributed.txt").string(), "-o", out.string(), "--join"},
             folders[lost].empty() ? "http://127.0.0.1:1" : s3.Endpoint());
    EXPECT_EQ(fetched.code, 0) << lost << fetched.err;
    EXPECT_EQ(test::ReadBytes(out / "data.bin"), source) << lost;
    if (!folders[lost].empty()) fs::rename(dir / "gone", folders[lost]);
  }
  ::unsetenv("AWS_ACCESS_KEY_ID");
  ::unsetenv("AWS_SECRET_ACCESS_KEY");
}

TEST_F(SendTest, AKillLeavesNoPartialFileAndTheRerunSendsOnlyWhatWasMissing) {
  Split(0);
  const size_t files = SetFiles().size();
  int stored = 0;
  {
    // Uploads are read slowly, so that the kill comes in the middle of one.
    test::FtpServer slow(ftp, dir / "slow.log", {"--rate", "32768"});
    if (!slow.Running()) GTEST_SKIP() << slow.Why();
    test::ChildProcess first({KIVORA_CLI_PATH, "send", Def(), "--to", slow.Url(), "--jobs", "1"},
                             false);
    const auto midway = [&] {
      const test::FolderFiles there = test::FolderContent(ftp);
      return there.size() >= 3 && std::any_of(there.begin(), there.end(), [](const auto& f) {
               return f.first.starts_with(".kvsend.") && !f.second.empty();
             });
    };
    for (int i = 0; i < 1200 && !midway(); ++i) std::this_thread::sleep_for(25ms);
    ASSERT_TRUE(midway());
    first.Signal(SIGKILL);
    first.Wait(10s);
    stored = static_cast<int>(slow.Commands("STOR").size());
  }
  ExpectOnlyWholeFiles(ftp);
  const size_t whole = test::FolderContent(ftp).size() - 1;  // one hidden partial
  // The kill may come after its last byte: then it is named, not sent again.
  bool cutShort = false;
  for (const auto& [name, bytes] : test::FolderContent(ftp))
    if (name.starts_with(".kvsend."))
      cutShort = bytes.size() < SetFiles().at(name.substr(8)).size();
  test::FtpServer server(ftp, dir / "ftp.log");
  const auto rerun = test::RunCli({"send", Def(), "--to", server.Url()});
  ASSERT_EQ(rerun.code, 0) << rerun.err;
  // The partial goes on where it stopped; what was whole is not sent again.
  EXPECT_EQ(server.Commands("APPE").size(), cutShort ? 1u : 0u);
  EXPECT_EQ(server.Commands("STOR").size(), files - whole - 1);
  EXPECT_GT(stored, 0);
  EXPECT_EQ(test::FolderContent(ftp), SetFiles());

  // Download managers fetch the set by its Metalink file and sha256sum proves it.
  const auto aria2 = test::FindProgram("aria2c");
  if (!aria2) GTEST_SKIP() << "aria2c is not installed";
  const fs::path got = dir / "aria2";
  fs::create_directories(got);
  fs::copy_file(set / "SHA256SUMS", got / "SHA256SUMS");
  const std::string check = "cd " + got.string() + " && " + aria2->string() +
                            " -q --ftp-reuse-connection=false -M " + (set / "data.meta4").string() +
                            " && sha256sum -c --quiet SHA256SUMS";
  EXPECT_EQ(std::system(check.c_str()), 0);
}

TEST_F(SendTest, AConnectionCutByAProxyLeavesNoPartialFileAndTheRerunSendsOnlyWhatWasMissing) {
  Split(0);
  const auto puts = [&] {
    const std::vector<std::string> requests = dav->Requests(0);
    return std::count_if(requests.begin(), requests.end(),
                         [](const std::string& r) { return r.starts_with("PUT "); });
  };
  std::int64_t total = 0;
  for (const auto& [name, bytes] : SetFiles()) total += static_cast<std::int64_t>(bytes.size());
  {
    test::CutProxy proxy(dav->Port(0), total / 2);
    if (!proxy.Why().empty()) GTEST_SKIP() << proxy.Why();
    const std::string via = "http://127.0.0.1:" + std::to_string(proxy.Port()) + "/";
    EXPECT_NE(test::RunCli({"send", Def(), "--to", via, "--jobs", "1"}).code, 0);
  }
  ExpectOnlyWholeFiles(dav0);
  size_t whole = 0;
  for (const auto& [name, bytes] : test::FolderContent(dav0)) whole += SetFiles().contains(name);
  ASSERT_GT(whole, 0u);
  ASSERT_LT(whole, SetFiles().size());
  const auto before = puts();
  const auto rerun = test::RunCli({"send", Def(), "--to", dav->Url(0)});
  ASSERT_EQ(rerun.code, 0) << rerun.err;
  EXPECT_EQ(static_cast<size_t>(puts() - before), SetFiles().size() - whole);
  EXPECT_EQ(test::FolderContent(dav0), SetFiles());
}

TEST_F(SendTest, TheNextSendRemovesTheHiddenNamesItDoesNotTakeUp) {
  test::FtpServer server(ftp, dir / "ftp.log");
  test::SshServer ssh(dir / "ssh");
  for (const std::string& why : {server.Why(), ssh.Why()})
    if (!why.empty()) GTEST_SKIP() << why;
  Split(0);
  const fs::path sftp = dir / "sftp";
  const std::vector<std::pair<std::string, fs::path>> hosts{{server.Url(), ftp},
                                                            {ssh.Url(sftp), sftp}};
  const std::vector<std::string> access{"--known-hosts", ssh.KnownHosts().string(), "--ssh-key",
                                        ssh.UserKey().string()};
  for (const auto& [url, folder] : hosts) {
    std::vector<std::string> send{"send", Def(), "--to", url};
    send.insert(send.end(), access.begin(), access.end());
    ASSERT_EQ(test::RunCli(send).code, 0) << url;
    // What a cut-off send leaves: whole and partial copies under hidden names, beside a
    // hidden name that is not of this set.
    const auto& [first, firstBytes] = *SetFiles().begin();
    const auto& [last, lastBytes] = *SetFiles().rbegin();
    test::WriteBytes(folder / net::HiddenSendName(first), firstBytes);
    test::WriteBytes(folder / net::HiddenSendName(last),
                     std::vector<std::uint8_t>(lastBytes.begin(), lastBytes.begin() + 10));
    test::WriteBytes(folder / net::HiddenSendName("other.bin"), lastBytes);
    const auto rerun = test::RunCli(send);
    EXPECT_EQ(rerun.code, 0) << url << rerun.err;
    test::FolderFiles left = test::FolderContent(folder);
    EXPECT_EQ(left.erase(net::HiddenSendName("other.bin")), 1u) << url;
    EXPECT_EQ(left, SetFiles()) << url;
  }
}

struct RefusalCase {
  const char* name;
  std::vector<std::string> options;  // after the definition; HOST is the first WebDAV root
  std::string said;                  // a text of the refusal; HOST as above
  bool nothingSent = true;
};

TEST_F(SendTest, RefusesWhatAHostCannotTake) {
  Split(0);
  const std::string host = dav->Url(0), part = SetFiles().rbegin()->first;
  const fs::path openHosts = dir / "hosts";
  std::ofstream(openHosts) << host << "\n";
  ::chmod(openHosts.c_str(), 0644);
  const RefusalCase cases[] = {
      {"413", {"--to", dav->Url(2)}, dav->Url(2), false},
      {"max-size", {"--to", "HOST", "--max-size", "10K"}, "HOST"},
      {"password on the command line", {"--to", "ftp://kivora:hunter2@127.0.0.1:9/"}, "~/.netrc"},
      {"hosts file others can read", {"--hosts", openHosts.string()}, "chmod 600"},
  };
  for (const RefusalCase& c : cases) {
    std::vector<std::string> args{"send", Def()};
    for (const std::string& o : c.options) args.push_back(o == "HOST" ? host : o);
    const auto run = test::RunCli(args);
    EXPECT_EQ(run.code, 1) << c.name;
    EXPECT_NE(run.err.find(c.said == "HOST" ? host : c.said), std::string::npos)
        << c.name << run.err;
    EXPECT_EQ(run.err.find("hunter2"), std::string::npos) << c.name;
    if (c.nothingSent) {
      EXPECT_TRUE(dav->Requests(0).empty()) << c.name;
    }
  }
  // The 413 names the file it refused, and only whole files have their names there.
  EXPECT_NE(test::RunCli({"send", Def(), "--to", dav->Url(2)}).err.find(part), std::string::npos);
  ExpectOnlyWholeFiles(small);
}

TEST_F(SendTest, CredentialsStayOutOfEveryOutput) {
  const std::string secret = "s3cr3t-w0rd";
  ::setenv("FTP_PASSWORD", secret.c_str(), 1);
  test::FtpServer server(ftp, dir / "ftp.log", {"--xcrc"});
  ::unsetenv("FTP_PASSWORD");
  if (!server.Running()) GTEST_SKIP() << server.Why();
  Split(0);
  const std::string to = "ftp://kivora@" + server.Url().substr(6);
  ::setenv("KIVORA_SEND_PASSWORD", "wrong", 1);
  const auto wrong = test::RunCli({"send", Def(), "--to", to});
  EXPECT_EQ(wrong.code, 1);
  EXPECT_TRUE(server.Commands("STOR").empty());
  ::setenv("KIVORA_SEND_PASSWORD", secret.c_str(), 1);
  const auto run = test::RunCli({"send", Def(), "--to", to, "--to", dav->Url(0), "--json"});
  ::unsetenv("KIVORA_SEND_PASSWORD");
  ASSERT_EQ(run.code, 0) << run.err;
  std::string written = run.out + run.err;
  for (const auto& [name, bytes] : test::FolderContent(set))
    if (!name.starts_with("data")) written.append(bytes.begin(), bytes.end());
  EXPECT_EQ(written.find(secret), std::string::npos);
  // The FTP server tells each file's CRC-32 (XCRC), which proves it; nginx tells lengths.
  const auto copies = nlohmann::json::parse(run.out)["send"]["copies"];
  EXPECT_FALSE(copies.empty());
  for (const auto& copy : copies) {
    EXPECT_EQ(copy["state"], "sent");
    EXPECT_TRUE(copy["lengthProved"].get<bool>());
    EXPECT_EQ(copy["crcProved"].get<bool>(), copy["host"] == server.Url()) << copy["host"];
  }
}

}  // namespace
}  // namespace kivora

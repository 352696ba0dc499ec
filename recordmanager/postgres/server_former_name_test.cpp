// Record files created while server names were folded byte by byte on their UTF-8 form keep that
// name in the catalogue; the program must still find them by their path.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "recordmanager/engine_test_util.h"
#include "recordmanager/postgres/server_store.h"
#include "recordmanager/postgres/server_test_util.h"
#include "recordmanager/postgres/server_verify.h"

namespace texlista::recordmanager::postgres {
namespace {

constexpr const char* kRoot = "/texlista-server-root";

TEST(FormerServerNameTest, UTF8BytesWereFoldedOneByOne) {
  struct Case {
    const char* Path;
    const char* Former;
  } cases[] = {
      // "È" is C3 88; 88 read as a letter of code page 850 is "ê", whose capital is D2.
      {"/srv/kiv/dades/Èxit.dat", "DADES/\xC3\xD2XIT.DAT"},
      // "à" (C3 A0) became "õ" (C3 B5), as "õ" itself stayed: the two shared one name.
      {"/srv/kiv/dades/àvia", "DADES/\xC3\xB5VIA"},
      {"/srv/kiv/dades/õvia", "DADES/\xC3\xB5VIA"},
      {"/srv/kiv/dades\\Textos", "DADES/TEXTOS"},
  };
  for (const Case& c : cases) {
    std::string former;
    ASSERT_TRUE(FormerServerName("/srv/kiv", c.Path, &former)) << c.Path;
    EXPECT_EQ(former, c.Former) << c.Path;
  }
  std::string name;
  EXPECT_FALSE(FormerServerName("/srv/kiv", "/srv/kiv/../etc/passwd", &name));
}

class FormerServerFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TEXLISTA_REQUIRE_RECORD_SERVER();
    int16_t status = 0;
    std::string error;
    admin_ = ServerConnection::Connect(testing::ServerConninfo(), &status, &error);
    ASSERT_NE(admin_, nullptr) << error;
    ASSERT_EQ(DecodeSpecification(recordmanager::testing::Specification(8, {{{1, 1, 0}}}), &spec_), 0);
    folder_ = testing::UniqueName("");
    path_ = std::string(kRoot) + "/" + folder_ + "Èxit.dat";
    // As the former program created it: under the name its folding gave.
    ASSERT_EQ(CreateServerFile(*admin_, FormerName(), spec_, false), 0);
    former_id_ = IdOf(FormerName());
    ASSERT_NE(former_id_, 0);
  }

  std::string FormerName() const { return folder_ + "\xC3\xD2XIT.DAT"; }
  std::string NewName() const { return folder_ + "ÈXIT.DAT"; }

  // The catalogue id of `name`, 0 when there is no such row.
  int32_t IdOf(const std::string& name) {
    Rows found;
    EXPECT_EQ(admin_->Exec("SELECT id FROM texlista_file WHERE name = $1", {Param::Bytes(name)}, &found), 0);
    return found.rows() == 0 ? 0 : found.int4(0, 0);
  }

  std::unique_ptr<ServerConnection> admin_;
  FileSpecification spec_;
  std::string folder_;
  std::string path_;
  int32_t former_id_ = 0;
};

TEST_F(FormerServerFileTest, EveryLookUpByPathFindsItAndItKeepsItsName) {
  StoredRecord row;
  {
    ServerStore store(testing::ServerConninfo(), kRoot);
    ASSERT_EQ(store.Probe(path_), 0);
    EXPECT_EQ(store.file_id(), former_id_);
    EXPECT_EQ(store.name(), FormerName());
    ASSERT_EQ(store.Open(path_, false), 0);
    EXPECT_EQ(store.file_id(), former_id_);
    ASSERT_EQ(store.Insert("AB------", 0, &row), 0);
    std::string stat;
    EXPECT_EQ(store.Stat(&stat), 0);
  }

  std::string report;
  EXPECT_EQ(VerifyServerFile(testing::ServerConninfo(), kRoot, path_, &report), 0) << report;

  // It exists for a create that must not replace, and a replace empties it where it stands.
  ServerStore creator(testing::ServerConninfo(), kRoot);
  EXPECT_EQ(creator.ProbeCreate(path_, false), kStatusFileExists);
  EXPECT_EQ(creator.Create(path_, spec_, false), kStatusFileExists);
  ASSERT_EQ(creator.Create(path_, spec_, true), 0);
  EXPECT_EQ(IdOf(FormerName()), former_id_);
  EXPECT_EQ(IdOf(NewName()), 0) << "a second file beside the first";
  ASSERT_EQ(creator.Open(path_, true), 0);
  EXPECT_EQ(creator.Find(0, Seek::kFirst, {}, 0, &row), kStatusEndOfFile);
}

TEST_F(FormerServerFileTest, AFileUnderTheNewNameComesFirst) {
  ASSERT_EQ(CreateServerFile(*admin_, NewName(), spec_, false), 0);
  ServerStore store(testing::ServerConninfo(), kRoot);
  ASSERT_EQ(store.Open(path_, true), 0);
  EXPECT_EQ(store.file_id(), IdOf(NewName()));
  EXPECT_EQ(store.name(), NewName());
}

}  // namespace
}  // namespace texlista::recordmanager::postgres

#include <gtest/gtest.h>

#include "platform/runtime/plat_file_type.h"

namespace {

// Takes only literals of four characters plus the terminator, so shorter extensions are padded by
// hand, as in "jpg\0".
constexpr PlatFourCharCode C(const char (&text)[5]) { return PlatMakeFourCharCode(text); }

TEST(PlatFileType, LookUpByExtensionThenTypeThenDefault) {
  struct Case {
    const char* name;
    PlatFourCharCode type;
    PlatFourCharCode wantType, wantCreator;
    uint32_t wantExtension;
  };
  const Case cases[] = {
      {"photo.JPEG", 0, C("JPEG"), C("ogle"), C("jpeg")},
      {"photo.jpg", 0, C("JPEG"), C("ogle"), C("jpg\0")},
      {"a.png", C("PNG "), C("PNGf"), C("ogle"), C("png\0")},  // the name wins over the type
      {"x.hpp", 0, C("TEXT"), C("CWIE"), C("hpp\0")},
      {"Old.PICT", 0, C("PICT"), C("ttxt"), C("pict")},
      {"txt", 0, C("TEXT"), C("ttxt"), C("txt\0")},            // no '.': the name itself
      {"readme", 0, C("????"), C("????"), 0},                  // "read" matches nothing
      {"a.tar.gz", C("GIFf"), C("????"), C("????"), 0},        // "gz" only: no fallback to the type
      {"pic.jpeg2", 0, C("JPEG"), C("ogle"), C("jpeg")},       // four characters count
      {nullptr, C("PNGf"), C("PNGf"), C("ogle"), C("png\0")},
      {"", C("BMP "), C("BMP "), C("ogle"), C("bmp\0")},       // an empty name looks up the type
      {"ends.", C("GIF "), C("GIF "), C("ogle"), C("gif\0")},  // nothing after the dot
      {nullptr, C("TEXT"), C("TEXT"), C("ttxt"), C("txt\0")},
      {nullptr, C("zzzz"), C("????"), C("????"), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name ? c.name : "(null)");
    // Starts with values no row expects, so a field the lookup forgets to write shows up as a
    // failure.
    PlatFileType got{1, 2, 3, 4};
    PlatLookUpFileType(c.name, c.type, &got);
    EXPECT_EQ(got.type, c.wantType);
    EXPECT_EQ(got.creator, c.wantCreator);
    EXPECT_EQ(got.extension, c.wantExtension);
  }
}

// The code comes from what follows the last dot, cut to four characters and lowered: "a.JpEg2"
// gives "jpeg".
TEST(PlatFileType, ExtensionCodes) {
  EXPECT_EQ(PlatExtensionCode("A.B.TxT"), C("txt\0"));
  EXPECT_EQ(PlatExtensionCode("a.JpEg2"), C("jpeg"));
  EXPECT_EQ(PlatExtensionCode("x.\xC9Z"), PlatMakeFourCharCode("\xC9z\0\0"));  // only A-Z are lowered
  EXPECT_EQ(PlatExtensionCode(""), 0u);
  EXPECT_EQ(PlatExtensionCode(nullptr), 0u);
  EXPECT_EQ(PlatExtensionCode("name."), 0u);
}

TEST(PlatFileType, TheFileLayersCopyIsRead) {
  PlatHandle copy = PlatNewFileTypeTable();
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(PlatHandleSize(copy), sizeof(PlatFileType) * kPlatFileTypeCount);
  auto* records = reinterpret_cast<PlatFileType*>(copy->data);
  EXPECT_EQ(records[kPlatFileTypeCount - 1].type, C("????"));
  records[0].creator = C("edit");
  PlatHandle saved = gPlatFileTypes;
  gPlatFileTypes = copy;
  PlatFileType got{};
  PlatLookUpFileType("notes.txt", 0, &got);
  EXPECT_EQ(got.creator, C("edit"));
  // The global must point to the saved table again before the copy is freed, or later lookups
  // would read freed memory.
  gPlatFileTypes = saved;
  PlatLookUpFileType("notes.txt", 0, &got);
  EXPECT_EQ(got.creator, C("ttxt"));
  PlatFreeHandle(copy);
}

}  // namespace

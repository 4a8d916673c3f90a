/*
 * Runs tables of paths through the directory functions and compares the exact text, tracing the
 * input of each case.
 */
#include "korval/bulletins/directory_text.h"

#include <gtest/gtest.h>

namespace {

TEST(DosDirectoryOf, KeepsEverythingUpToTheLastSeparator) {
  struct Case {
    const char* path;
    const char* directory;
  };
  // A mixed path is cut at whichever separator comes last.
  for (Case c : {Case{"C:\\BBS\\BULL\\MODEM.BBS", "C:\\BBS\\BULL\\"}, Case{"C:\\BBS/BULL/MODEM.BBS", "C:\\BBS/BULL/"},
                 Case{"C:\\MODEM.BBS", "C:\\"}, Case{"C:MODEM.BBS", "C:"}, Case{"MODEM.BBS", ""}, Case{"", ""},
                 Case{"..\\MODEM.BBS", "..\\"}}) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(DosDirectoryOf(c.path), c.directory);
  }
}

TEST(WebFilePath, JoinsWithOneSeparator) {
  struct Case {
    const char* directory;
    const char* path;
  };
  const Case cases[] = {
      {"/www", "/www/index.html"},
      {"/www/", "/www/index.html"},
      {"/www//", "/www/index.html"},
      {"/", "/index.html"},
      {"C:\\WWW\\", "C:\\WWW\\index.html"},
      {"C:\\", "C:\\index.html"},
      {"C:", "C:index.html"},
      {"www", "www/index.html"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.directory);
    // "/www//" is stripped to "/www" and then given one slash, while "C:" gets none, since
    // "C:/index.html" would name a file in the root.
    EXPECT_EQ(WebFilePath(WebDirectoryPath(c.directory), "index.html"), c.path);
  }
}

}  // namespace

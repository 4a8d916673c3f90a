/*
 * Prepares a complete KORVAL run in memory. The constructor fills the files and the environment,
 * Run hands the seams to the program, and Row reads the console afterwards, so a test can alter
 * the files between construction and Run.
 */
#include "korval/testing/korval_fixture.h"

#include "korval/read_node_info.h"
#include "korval/run_korval.h"

std::string NodeRecord(std::string_view log_directory, std::string_view bulletin_directory) {
  std::string record(kNodeRecordSize, '\0');
  // A length byte stands before the text: "/logs/" is stored as 6 and then its six characters.
  record[kLogDirectoryOffset] = static_cast<char>(log_directory.size());
  record.replace(kLogDirectoryOffset + 1, log_directory.size(), log_directory);
  record[kBulletinDirectoryOffset] = static_cast<char>(bulletin_directory.size());
  record.replace(kBulletinDirectoryOffset + 1, bulletin_directory.size(), bulletin_directory);
  return record;
}

KorvalFixture::KorvalFixture() {
  Files.AddFile("/bbs/KORVAL.CFG", "Y\r\nMODEM\r\nGENERAL\r\nMESSAGE\r\nDOORS\r\n");
  Files.AddFile("/bbs/STATCOL.CFG", "1\r\n14\r\n9\r\n15\r\n11\r\n13\r\n7\r\n12\r\n");
  Files.AddFile("/host/SFNODE.DAT", NodeRecord("/logs/", "/bulletins/"));
  Files.AddFile("/logs/Callers.Log", "");
  Files.AddDirectory("/bulletins");
  Files.Current = "/bbs";
  Environment.Variables = {{"SFPATH", "/host"}};
}

int KorvalFixture::Run() { return RunKorvalProgram(Seams); }

std::string KorvalFixture::Row(int row) const { return TrimmedRowText(Console.Model, row); }

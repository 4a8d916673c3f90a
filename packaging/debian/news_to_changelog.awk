# Writes NEWS.md as a Debian changelog, the form Debian's tools read a package's changelog in:
#   awk -v maintainer="Name <address>" -f news_to_changelog.awk NEWS.md >changelog
# Each release of NEWS.md, "## VERSION (YYYY-MM-DD)" and its list ("- " items, their further lines
# indented by two blanks), becomes one entry: "korval (VERSION) unstable; urgency=medium", the
# items as "  * " items, and the trailer with the maintainer and the day (midnight UTC, so that
# the same NEWS.md gives the same bytes). A release's other lines (its summary) become items too.
# What stands before the first release (the title) is left out.
function close_entry() {
  if (entry != "") printf "%s\n -- %s  %s\n\n", entry, maintainer, day
  entry = ""
}
/^## / {
  close_entry()
  if (!match($0, /^## [0-9][0-9.]* \([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]\)$/)) {
    print "NEWS.md:" NR ": a release heading is \"## VERSION (YYYY-MM-DD)\": " $0 >"/dev/stderr"
    failed = 1
    exit 1
  }
  version = $2
  date = substr($3, 2, 10)
  command = "date -u -R -d '" date " 00:00:00 UTC'"
  command | getline day
  close(command)
  entry = "korval (" version ") unstable; urgency=medium\n\n"
  open = 0
  next
}
entry == "" { next }
/^- / { entry = entry "  * " substr($0, 3) "\n"; open = 1; next }
/^  / && open { entry = entry "    " substr($0, 3) "\n"; next }
/^$/ { open = 0; next }
{ entry = entry "  * " $0 "\n"; open = 1 }
END {
  if (failed) exit 1
  if (entry == "") { print "NEWS.md holds no release (\"## VERSION (YYYY-MM-DD)\")" >"/dev/stderr"; exit 1 }
  close_entry()
}

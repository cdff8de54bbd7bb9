// Every option corvale-table takes is documented where a user looks for it:
// as an entry of the manual page's OPTIONS section, of the option list in
// the --help usage, and of the options table of the study tool's guide;
// and no entry names an option the program does not take.
//
// An entry is the tag of one option's description: the line after a .TP
// in the page, the text before the description column in the usage, the
// first cell of a row in the guide. The page is troff source, where each
// '-' of an option name is written "\-" (a bare '-' is a hyphen, not the
// minus a user types), so its names are read with that dash.
//
// The commands of both pages' EXAMPLES are set as examples (.EX to .EE: no
// filling, no hyphenation), so that the page as groff renders it for a
// terminal shows each on one line, as written, to be copied.
#include "table/study/table_request.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "model/figures.h"
#include "services/project_version.h"
#include "tests/table/table_runs.h"

namespace corvale {
namespace {

// A file, whole; empty when it cannot be read.
std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A file of the source tree, whole.
std::string source_text(std::string_view path) { return file_text(std::string(CORVALE_SOURCE_DIR) + "/" + std::string(path)); }

std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    lines.push_back(text.substr(0, end));
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return lines;
}

bool is_name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The option names a text holds, each with its dashes as '-': a run of
// dashes (written `dash`) and name characters that starts with a dash, is
// not the tail of a longer word, and holds at least one name character.
// So "--plot" is not found in "--plot-figures", nor "-h" in "--help".
std::vector<std::string> option_names_in(std::string_view text, std::string_view dash) {
  std::vector<std::string> names;
  std::size_t at = 0;
  while (at < text.size()) {
    const bool is_tail = at > 0 && (is_name_char(text[at - 1]) || text.substr(0, at).ends_with(dash));
    if (is_tail || !text.substr(at).starts_with(dash)) {
      ++at;
      continue;
    }
    std::string name;
    while (at < text.size()) {
      if (text.substr(at).starts_with(dash)) {
        name += '-';
        at += dash.size();
      } else if (is_name_char(text[at])) {
        name += text[at++];
      } else {
        break;
      }
    }
    if (std::any_of(name.begin(), name.end(), is_name_char)) names.push_back(name);
  }
  return names;
}

// The tags of the page's OPTIONS section: the line after each .TP.
std::vector<std::string_view> manual_page_entries(std::string_view page) {
  std::vector<std::string_view> entries;
  bool is_in_options = false;
  bool is_tag_next = false;
  for (std::string_view line : lines_of(page)) {
    if (line.starts_with(".SH ")) is_in_options = line == ".SH OPTIONS";
    if (!is_in_options) continue;
    if (is_tag_next) entries.push_back(line);
    is_tag_next = line == ".TP" || line.starts_with(".TP ");
  }
  return entries;
}

// The tags of the usage's option list: an indented line that begins with
// a dash, up to the two blanks before its description.
std::vector<std::string_view> usage_entries(std::string_view usage) {
  std::vector<std::string_view> entries;
  for (std::string_view line : lines_of(usage)) {
    if (!line.starts_with("  -")) continue;
    line.remove_prefix(2);
    entries.push_back(line.substr(0, line.find("  ")));
  }
  return entries;
}

// The first cells of the rows of the guide's options table, under its
// "## Options" heading.
std::vector<std::string_view> guide_entries(std::string_view guide) {
  std::vector<std::string_view> entries;
  bool is_in_options = false;
  for (std::string_view line : lines_of(guide)) {
    if (line.starts_with("## ")) is_in_options = line == "## Options";
    if (!is_in_options || !line.starts_with("| ")) continue;
    line.remove_prefix(1);
    entries.push_back(line.substr(0, line.find('|')));
  }
  return entries;
}

struct OptionDocument {
  std::string_view what;                // the document, for messages
  std::string text;                     // its whole text
  std::vector<std::string_view> (*entries)(std::string_view);
  std::string_view dash;                // how it writes a '-' of a name
};

std::vector<OptionDocument> option_documents() {
  return {
      {"doc/corvale-table.1, OPTIONS", source_text("doc/corvale-table.1"), manual_page_entries, "\\-"},
      {"the --help usage", std::string(table_usage_text()), usage_entries, "-"},
      {"doc/study-tool.md, Options", source_text("doc/study-tool.md"), guide_entries, "-"},
  };
}

// Every option name the entries of a document hold, in order.
std::vector<std::string> documented_options(const OptionDocument& document) {
  std::vector<std::string> names;
  for (std::string_view entry : document.entries(document.text))
    for (std::string& name : option_names_in(entry, document.dash)) names.push_back(std::move(name));
  return names;
}

TEST(OptionDocuments, NamesAreReadWholeWithTheDocumentsDash) {
  struct Case {
    std::string_view text;
    std::string_view dash;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"--plot-figures NAME,NAME", "-", {"--plot-figures"}},
      {"--help, -h", "-", {"--help", "-h"}},
      {"`--delimiter SEP` (`-`: standard input)", "-", {"--delimiter"}},
      {"NAME=FROM:TO:STEP", "-", {}},
      {".BI \\-\\-plot\\-figures \" NAME\" , NAME", "\\-", {"--plot-figures"}},
      {".BR \\-\\-help \", \" \\-h", "\\-", {"--help", "-h"}},
      {".B --csv", "\\-", {}},  // a hyphen, not the minus an option is typed with
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(option_names_in(c.text, c.dash), c.names);
  }
}

TEST(OptionDocuments, EveryOptionHasAnEntryInEach) {
  for (const OptionDocument& document : option_documents()) {
    SCOPED_TRACE(document.what);
    ASSERT_FALSE(document.text.empty()) << "cannot be read";
    const std::vector<std::string> documented = documented_options(document);
    for (std::string_view option : table_option_names())
      EXPECT_NE(std::find(documented.begin(), documented.end(), option), documented.end())
          << option << " has no entry";
  }
}

TEST(OptionDocuments, EveryEntryNamesOnlyOptionsTheProgramTakes) {
  const std::vector<std::string_view> options = table_option_names();
  for (const OptionDocument& document : option_documents()) {
    SCOPED_TRACE(document.what);
    const std::vector<std::string> documented = documented_options(document);
    ASSERT_FALSE(documented.empty()) << "no entries found";
    for (const std::string& name : documented)
      EXPECT_NE(std::find(options.begin(), options.end(), name), options.end()) << name << " is no option";
  }
}

// The source lines of a page's section `.SH NAME`, up to the next `.SH`.
std::vector<std::string_view> section_of(std::string_view page, std::string_view heading) {
  std::vector<std::string_view> section;
  bool is_in = false;
  for (std::string_view line : lines_of(page)) {
    if (line.starts_with(".SH ")) is_in = line == heading;
    else if (is_in) section.push_back(line);
  }
  return section;
}

// A line of an example as the page shows it: troff's escapes for the
// minus, the backslash and the apostrophe read as the characters typed.
std::string as_typed(std::string_view source) {
  struct Escape {
    std::string_view troff;
    char typed;
  };
  const Escape escapes[] = {{"\\-", '-'}, {"\\e", '\\'}, {"\\(aq", '\''}};
  std::string typed;
  while (!source.empty()) {
    const auto escape = std::find_if(std::begin(escapes), std::end(escapes),
                                     [&](const Escape& e) { return source.starts_with(e.troff); });
    if (escape != std::end(escapes)) {
      typed += escape->typed;
      source.remove_prefix(escape->troff.size());
    } else {
      typed += source.front();
      source.remove_prefix(1);
    }
  }
  return typed;
}

struct ExampleLines {
  std::vector<std::string> commands;        // the lines from .EX to .EE, as typed
  std::vector<std::string_view> filled;     // a line outside them that starts with the program
};

ExampleLines example_lines(const std::vector<std::string_view>& section, std::string_view program) {
  ExampleLines lines;
  bool is_example = false;
  for (std::string_view line : section) {
    if (line == ".EX" || line == ".EE") {
      is_example = line == ".EX";
    } else if (is_example) {
      lines.commands.push_back(as_typed(line));
    } else {
      std::string_view text = line;
      if (text.starts_with(".B ") || text.starts_with(".BR ") || text.starts_with(".I ")) text.remove_prefix(text.find(' ') + 1);
      const std::string typed = as_typed(text);
      if (typed == program || typed.starts_with(std::string(program) + ' ')) lines.filled.push_back(line);
    }
  }
  return lines;
}

// The page as groff renders it for a UTF-8 terminal, in plain characters
// (no bold or underline); empty when groff cannot be run.
std::string rendered_page(std::string_view path) {
  const std::string command =
      "groff -man -Tutf8 -P-cbou '" + std::string(CORVALE_SOURCE_DIR) + "/" + std::string(path) + "' 2>&1";
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return {};
  std::string text;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
  return pclose(pipe) == 0 ? text : std::string();
}

// The rendered lines of the section headed `heading`, each without its
// indentation and trailing blanks.
std::vector<std::string> rendered_section(std::string_view rendered, std::string_view heading) {
  std::vector<std::string> section;
  bool is_in = false;
  for (std::string_view line : lines_of(rendered)) {
    if (!line.empty() && line.front() != ' ') {
      is_in = line == heading;
      continue;
    }
    if (!is_in) continue;
    line.remove_prefix(std::min(line.find_first_not_of(' '), line.size()));
    line.remove_suffix(line.size() - std::min(line.find_last_not_of(' ') + 1, line.size()));
    section.emplace_back(line);
  }
  return section;
}

TEST(ManualPageExamples, EachCommandRendersOnOneLineAsWritten) {
  struct Page {
    std::string_view path;
    std::string_view program;
  };
  const Page pages[] = {{"doc/corvale.1", "corvale"}, {"doc/corvale-table.1", "corvale-table"}};
  for (const Page& page : pages) {
    SCOPED_TRACE(page.path);
    const ExampleLines lines = example_lines(section_of(source_text(page.path), ".SH EXAMPLES"), page.program);
    EXPECT_FALSE(lines.commands.empty()) << "no EXAMPLES set as examples (.EX to .EE)";
    for (std::string_view line : lines.filled) ADD_FAILURE() << "a command set as filled text: " << line;
    const std::string rendered = rendered_page(page.path);
    ASSERT_FALSE(rendered.empty()) << "groff -man -Tutf8 failed (the Debian package groff-base)";
    const std::vector<std::string> shown = rendered_section(rendered, "EXAMPLES");
    for (const std::string& command : lines.commands)
      EXPECT_NE(std::find(shown.begin(), shown.end(), command), shown.end())
          << "not on a line of its own as written: " << command;
  }
}

// The lines of a text from the one that starts with `first` up to the
// first blank line or the end, joined by blanks.
std::string paragraph_from(std::string_view text, std::string_view first) {
  std::string paragraph;
  bool is_in = false;
  for (std::string_view line : lines_of(text)) {
    if (!is_in && line.starts_with(first)) is_in = true;
    if (!is_in) continue;
    if (line.empty()) break;
    paragraph += std::string(line) + " ";
  }
  return paragraph;
}

// The usage lines of --help and the manual page's SYNOPSIS name every
// option, as the options table of each does.
TEST(OptionDocuments, UsageLinesNameEveryOption) {
  const std::string page = source_text("doc/corvale-table.1");
  const std::size_t synopsis = page.find(".SH SYNOPSIS\n");
  const std::size_t description = page.find(".SH DESCRIPTION\n");
  ASSERT_NE(synopsis, std::string::npos);
  ASSERT_NE(description, std::string::npos);
  struct Synopsis {
    std::string_view what;
    std::vector<std::string> names;
  };
  const Synopsis synopses[] = {
      {"the --help usage", option_names_in(paragraph_from(table_usage_text(), "Usage:"), "-")},
      {"doc/corvale-table.1, SYNOPSIS", option_names_in(page.substr(synopsis, description - synopsis), "\\-")},
  };
  for (const Synopsis& s : synopses) {
    SCOPED_TRACE(s.what);
    for (std::string_view option : table_option_names()) {
      if (option == "-h") continue;  // --help's short form, beside it in the list
      EXPECT_NE(std::find(s.names.begin(), s.names.end(), option), s.names.end()) << option << " is not named";
    }
  }
}

// --within is required for a fit of exactly the inputs its entries name,
// in the usage, the manual page and the guide.
TEST(OptionDocuments, WithinNamesTheInputsAFitNeedsItFor) {
  std::vector<std::string_view> needing;
  for (const OperatorInput& input : operator_inputs()) {
    const std::string solve = std::string(input.name) + ":backpressure=2";
    const std::vector<std::string_view> args = {"--solve", solve};
    try {
      parse_table_args(args);
    } catch (const TableUsageError& e) {
      if (std::string_view(e.what()).find("give the range to search with --within") != std::string_view::npos)
        needing.push_back(input.name);
    }
  }
  ASSERT_FALSE(needing.empty());
  const std::string page = source_text("doc/corvale-table.1");
  const std::size_t page_entry = page.find(".BI \\-\\-within", page.find(".SH OPTIONS"));
  const std::string guide = source_text("doc/study-tool.md");
  const std::size_t guide_entry = guide.find("| `--within");
  ASSERT_NE(page_entry, std::string::npos);
  ASSERT_NE(guide_entry, std::string::npos);
  const std::string usage(table_usage_text());
  const std::size_t usage_entry = usage.find("  --within");
  ASSERT_NE(usage_entry, std::string::npos);
  struct Entry {
    std::string_view what;
    std::string text;
  };
  const Entry entries[] = {
      {"the --help usage", usage.substr(usage_entry, usage.find("  --tolerance") - usage_entry)},
      {"doc/corvale-table.1", page.substr(page_entry, page.find(".TP", page_entry) - page_entry)},
      {"doc/study-tool.md", guide.substr(guide_entry, guide.find('\n', guide_entry) - guide_entry)},
  };
  for (const Entry& entry : entries) {
    SCOPED_TRACE(entry.what);
    for (const OperatorInput& input : operator_inputs()) {
      const bool is_needing = std::find(needing.begin(), needing.end(), input.name) != needing.end();
      EXPECT_EQ(entry.text.find(input.name) != std::string::npos, is_needing) << input.name << " in: " << entry.text;
    }
  }
}

// --help lists the names of the figures: --solve's, which are the figures
// it accepts, and the rest --plot-figures takes.
TEST(OptionDocuments, HelpListsTheFiguresTheOptionsTake) {
  const std::string figures = paragraph_from(table_usage_text(), "Figures, ");
  ASSERT_FALSE(figures.empty()) << table_usage_text();
  const std::size_t chart = figures.find("--plot-figures takes");
  ASSERT_NE(chart, std::string::npos) << figures;
  for (const Figure& figure : result_figures) {
    SCOPED_TRACE(std::string(figure.name));
    const std::string solve = "cleanliness:" + std::string(figure.name) + "=1";
    const std::vector<std::string_view> args = {"--solve", solve};
    bool is_fit_figure = true;
    try {
      parse_table_args(args);
    } catch (const TableUsageError&) {
      is_fit_figure = false;
    }
    const std::string name = std::string(" ") + std::string(figure.name) + ",";
    const std::string last = std::string(" ") + std::string(figure.name) + " ";
    auto names = [&](std::string_view part) {
      return part.find(name) != std::string_view::npos || part.find(last) != std::string_view::npos;
    };
    const std::string_view text(figures);
    EXPECT_EQ(names(text.substr(0, chart)), is_fit_figure) << figures;
    EXPECT_TRUE(names(text)) << figures;
  }
  for (std::string_view name : {"max_power_level", "lost_mwe", "FIGURE_residual"})
    EXPECT_NE(figures.find(name, chart), std::string::npos) << name;
}

// Both programs answer --version with the project's version, which the
// manual pages the build installs carry too; the pages' sources hold no
// number of their own.
TEST(ProjectVersion, ProgramAndManualPagesCarryTheOneVersion) {
  ASSERT_FALSE(project_version.empty());
  EXPECT_EQ(project_version.find_first_not_of("0123456789."), std::string_view::npos) << project_version;
  EXPECT_EQ(std::count(project_version.begin(), project_version.end(), '.'), 2) << project_version;

  const test::RunResult r = test::run_table_command({"--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "corvale-table " + std::string(project_version) + "\n");
  EXPECT_EQ(r.err, "");

  for (std::string_view page : {"corvale.1", "corvale-table.1"}) {
    SCOPED_TRACE(std::string(page));
    const std::string installed = file_text(std::string(CORVALE_BINARY_DIR) + "/doc/" + std::string(page));
    const std::string source = source_text("doc/" + std::string(page));
    const std::string_view title = lines_of(installed).at(0);
    EXPECT_TRUE(title.starts_with(".TH ")) << title;
    EXPECT_NE(title.find(" \"corvale " + std::string(project_version) + "\" "), std::string_view::npos) << title;
    constexpr std::string_view slot = "@PROJECT_VERSION@";
    const std::size_t at = source.find(slot);
    ASSERT_LT(at, source.find('\n')) << "the title line of the source has no version slot";
    EXPECT_EQ(installed, std::string(source).replace(at, slot.size(), project_version));
  }
}

}  // namespace
}  // namespace corvale

/*
 * Checks how a table command's arguments become a TableRequest, and how the sweeps in it become
 * lists of single-precision points. Argument lists go to parse_table_args through small helpers,
 * and a test then reads either the fields of the result or the text of the TableUsageError thrown
 * in its place. The sweep tests hand the parsed ranges on to sweep_points or table_axes with the
 * built-in plant's limits, so a range has to parse before its points can be checked. Refusals are
 * mostly compared as whole messages, so a change of wording there must be made here as well.
 */
#include "table/study/table_request.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdio>
#include <string>
#include <vector>

#include "table/study/sweep_points.h"
#include "tests/test_support.h"

namespace corvale {
namespace {

using test::hex;

// Taking a vector by value lets a test write its arguments as a braced list. The views own no
// characters, so a string built in the call must outlive the parse.
TableRequest parse(std::vector<std::string_view> args) { return parse_table_args(args); }

// The message parse_table_args refuses `args` with; empty when it takes them.
std::string refusal(std::vector<std::string_view> args) {
  // Only TableUsageError is turned into text; an exception of another type leaves the helper and
  // fails the test that called it. The message is copied into the returned string before the
  // exception is destroyed.
  try {
    parse_table_args(args);
  } catch (const TableUsageError& e) {
    return e.what();
  }
  return {};
}

// Returns a copy, since the request holding the sweep is a temporary. An argument that parses as
// something other than a sweep makes at(0) throw instead of reading past the end.
SweepRange sweep_of(std::string_view arg) { return parse({arg}).sweeps.at(0); }

TEST(TableRequest, AssignmentsAreReadAsTheNearestSingleAndSplitByTarget) {
  // Assignments go to the point until --baseline, then to the baseline until the next option. So
  // recirc_frac and circ_gpm are baseline inputs, while hotwell_dev_f, coming after --csv, is the
  // point's fourth input. A leading plus sign and an exponent are both readable: 4.8e1 is 48.
  TableRequest r = parse({"cleanliness=0.95", "power_level=+1.05", "intake_temp_f=4.8e1", "--baseline",
                          "recirc_frac=0.00001", "circ_gpm=200000", "--csv", "hotwell_dev_f=0"});
  // ASSERT rather than EXPECT, because the lines below index the list and must not run on a
  // shorter one.
  ASSERT_EQ(r.point_inputs.size(), 4u);
  EXPECT_EQ(r.point_inputs[0].input->name, "cleanliness");
  EXPECT_EQ(hex(r.point_inputs[0].value), hex(0.95f));
  EXPECT_EQ(hex(r.point_inputs[1].value), hex(1.05f));
  EXPECT_EQ(hex(r.point_inputs[2].value), hex(48.0f));
  EXPECT_EQ(r.point_inputs[3].input->name, "hotwell_dev_f");  // the option ends the baseline list
  ASSERT_EQ(r.baseline_inputs.size(), 2u);
  EXPECT_EQ(hex(r.baseline_inputs[0].value), hex(0.00001f));
  EXPECT_EQ(r.baseline_inputs[1].input->name, "circ_gpm");
  EXPECT_TRUE(r.is_csv);
  EXPECT_FALSE(r.wants_help);
  EXPECT_TRUE(r.sweeps.empty());
}

TEST(TableRequest, SweepsKeepTheirOrderAndTheDigitsTheyWereTypedWith) {
  TableRequest r = parse({"intake_temp_f=100:29:-0.5", "power_level=0.25:1.05:5e-4"});
  ASSERT_EQ(r.sweeps.size(), 2u);
  EXPECT_EQ(r.sweeps[0].input->name, "intake_temp_f");
  // 100, 29 and 0.5 are exact in binary, so the ends and the step can be compared without a
  // tolerance.
  EXPECT_EQ(r.sweeps[0].from, 100.0);
  EXPECT_EQ(r.sweeps[0].to, 29.0);
  EXPECT_EQ(r.sweeps[0].step, -0.5);
  // The count is the largest among the three numbers: 100 and 29 have no decimals and -0.5 has
  // one.
  EXPECT_EQ(r.sweeps[0].decimals_typed, 1);
  // An exponent counts too: 5e-4 is 0.0005, four decimals, more than the two of 0.25 and 1.05.
  EXPECT_EQ(r.sweeps[1].decimals_typed, 4);
  EXPECT_EQ(r.sweeps[1].text, "power_level=0.25:1.05:5e-4");
}

// --jobs takes the whole numbers from 1 to max_solve_jobs, leading zeros
// and all; without it the run picks one job per processor (0).
TEST(TableRequest, JobsAreTheWholeNumberGivenOrNoneForOnePerProcessor) {
  EXPECT_EQ(parse({}).jobs, 0);
  EXPECT_EQ(parse({"--jobs", "1"}).jobs, 1);
  // 08 must be read in base ten; a reader that took the leading zero for octal would stop at the
  // 8.
  EXPECT_EQ(parse({"--jobs", "08", "--csv"}).jobs, 8);
  // The temporary string lives to the end of the full expression, which covers both the parse and
  // the reading of jobs.
  EXPECT_EQ(parse({"--jobs", std::to_string(max_solve_jobs)}).jobs, max_solve_jobs);
}

TEST(TableRequest, HelpWinsOverEverythingElse) {
  // The stray word comes first and still must not throw, so --help has to be found before earlier
  // arguments are judged.
  EXPECT_TRUE(parse({"nonsense", "--help"}).wants_help);
  EXPECT_TRUE(parse({"-h"}).wants_help);
}

TEST(TableRequest, VersionIsAnsweredAndHelpWinsOverIt) {
  EXPECT_TRUE(parse({"--version"}).wants_version);
  EXPECT_TRUE(parse({"nonsense", "--version"}).wants_version);
  // Help clears the version request even when --version comes first, so a caller sees just one of
  // the two flags set.
  TableRequest both = parse({"--version", "--help"});
  EXPECT_TRUE(both.wants_help);
  EXPECT_FALSE(both.wants_version);
}

// A misspelt name is answered with the one it is nearest to, among the
// names of its kind; a name near none gets the list or the help.
TEST(TableRequest, MisspeltNamesGetTheNearestOne) {
  struct Case {
    std::vector<std::string_view> args;
    std::string_view message;
  };
  // The slips include a letter left out (powr), two letters swapped (gmp) and a difference of case
  // alone (--CSV), which shows that option names are matched with their case. An option joined to
  // a value is quoted whole, as in '--limit=rise'.
  const Case cases[] = {
      {{"--max-powr"}, "unknown option '--max-powr'; did you mean --max-power?"},
      {{"--maxpower"}, "unknown option '--maxpower'; did you mean --max-power?"},
      {{"--CSV"}, "unknown option '--CSV'; did you mean --csv?"},
      {{"-csv"}, "unknown option '-csv'; did you mean --csv?"},
      {{"--plot-figure", "gross_mwe"}, "unknown option '--plot-figure'; did you mean --plot-figures?"},
      {{"--limit=rise"}, "unknown option '--limit=rise'; did you mean --limits?"},
      {{"--verison"}, "unknown option '--verison'; did you mean --version?"},
      {{"--tolerence", "backpressure=0.01"}, "unknown option '--tolerence'; did you mean --tolerance?"},
      {{"--verbose"}, "unknown option '--verbose' (see corvale-table --help)"},
      {{"-x"}, "unknown option '-x' (see corvale-table --help)"},
      {{"intake_tmp_f=50"}, "intake_tmp_f=50: unknown input 'intake_tmp_f'; did you mean intake_temp_f?"},
      {{"--change", "circ_gmp=1"}, "circ_gmp=1: unknown input 'circ_gmp'; did you mean circ_gpm?"},
      {{"pressure=1"},
       "pressure=1: unknown input 'pressure' (the inputs are power_level, circ_gpm, intake_temp_f, cleanliness, "
       "recirc_frac, hotwell_dev_f, vacuum_loss_inhg, price_per_mwh)"},
      {{"--solve", "cleanliness:backpresure=2"},
       "cleanliness:backpresure=2: 'backpresure' is no figure a fit can aim at; did you mean backpressure?"},
      {{"--solve", "cleanliness:bp_alarm=1"},  // an alarm level is near only to figures a fit cannot take
       "cleanliness:bp_alarm=1: 'bp_alarm' is no figure a fit can aim at (the figures are gross_mwe, gross_heat_rate, "
       "steam_flow, backpressure, cond_dt_f, cond_out_f, ocean_dt_f, discharge_gpm, value_per_day, gain_loss_per_day, "
       "model_gross_mwe, model_heat_rate)"},
      {{"--solve", "cleanliness:backpressure=2", "--tolerance", "backpresure=0.01"},
       "--tolerance backpresure=0.01: 'backpresure' is not a figure of --solve; did you mean backpressure?"},
      {{"--solve", "cleanliness:backpressure=2", "--within", "cleanlines=0.5:0.9"},
       "--within cleanlines=0.5:0.9: 'cleanlines' is not an input of --solve; did you mean cleanliness?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    // Every message in the list is non-empty, so arguments that were wrongly accepted fail here
    // too, as refusal then returns an empty string.
    EXPECT_EQ(refusal(c.args), c.message);
  }
}

// --OPTION=VALUE reads as --OPTION VALUE, for every option that takes a
// value (--baseline's begins its list); an option that takes none refuses one.
TEST(TableRequest, AnOptionsValueMayFollowAnEqualsSign) {
  // Only the first equals sign parts the option from its value: --change=circ_gpm=-1000 leaves
  // circ_gpm=-1000 to be read as an assignment. The baseline list begun by cleanliness=0.8 goes on
  // to take power_level=1 and ends at --csv.
  TableRequest joined = parse({"--series=-", "--label=when", "--delimiter=;", "--jobs=4", "--change=circ_gpm=-1000",
                               "--change-to=cleanliness=0.9", "--baseline=cleanliness=0.8", "power_level=1", "--csv"});
  EXPECT_EQ(joined.series_path, "-");
  EXPECT_EQ(joined.label_column, "when");
  EXPECT_EQ(joined.delimiter, ';');
  EXPECT_EQ(joined.jobs, 4);
  ASSERT_EQ(joined.changes.size(), 2u);
  // --change stores an amount to add, sign included, while --change-to marks its entry with
  // is_set.
  EXPECT_EQ(hex(joined.changes[0].delta), hex(-1000.0f));
  EXPECT_TRUE(joined.changes[1].is_set);
  ASSERT_EQ(joined.baseline_inputs.size(), 2u);
  EXPECT_EQ(joined.baseline_inputs[0].input->name, "cleanliness");
  EXPECT_EQ(joined.baseline_inputs[1].input->name, "power_level");

  TableRequest fit = parse({"--solve=circ_gpm:cond_dt_f=20", "--within=circ_gpm=200000:400000",
                            "--tolerance=cond_dt_f=0.05", "--uncertainty=cond_dt_f=0.1", "--plot=a.svg",
                            "--plot-figures=gross_mwe"});
  ASSERT_EQ(fit.fits.size(), 1u);
  EXPECT_EQ(hex(fit.fits[0].low), hex(200000.0f));
  // The single nearest 0.05 differs from the double 0.05, so these two comparisons hold only while
  // the amounts are kept in double.
  EXPECT_EQ(fit.fits[0].tolerance, 0.05);
  EXPECT_EQ(fit.fits[0].uncertainty, 0.1);
  EXPECT_EQ(fit.plot_path, "a.svg");
  EXPECT_EQ(fit.plot_figure_names, std::vector<std::string>{"gross_mwe"});
  EXPECT_TRUE(parse({"--max-power", "--limits=bp-trip"}).has_limits);

  EXPECT_EQ(refusal({"--csv=1"}), "--csv=1: --csv takes no value");
  // The equals sign alone is enough for a refusal, even with nothing after it.
  EXPECT_EQ(refusal({"--max-power="}), "--max-power=: --max-power takes no value");
  // The joined and the separate spelling count as the same option, so one of each is a repeat.
  EXPECT_EQ(refusal({"--jobs=4", "--jobs", "4"}), "--jobs is given twice");
  // An empty value after the equals sign is still a value; it is judged as a number and the next
  // argument is not taken in its place.
  EXPECT_EQ(refusal({"--jobs="}), "--jobs: '' is not a whole number from 1 to 1024");
}

// A label column is read as text, so a --label naming a column the
// series reads as a number would leave that column unread.
TEST(TableRequest, LabelNamingAnInputOrTheHoursIsRefused) {
  struct Case {
    std::string_view label;
    std::string_view message;  // empty: taken
  };
  // Names are matched without regard to case, and the message gives the label as typed, then the
  // column's own spelling. The whole name has to match: intake is only the start of intake_temp_f
  // and is taken.
  const Case cases[] = {
      {"intake_temp_f", "--label intake_temp_f: intake_temp_f names an input, which a label would leave unread"},
      {"Intake_Temp_F", "--label Intake_Temp_F: intake_temp_f names an input, which a label would leave unread"},
      {"price_per_mwh", "--label price_per_mwh: price_per_mwh names an input, which a label would leave unread"},
      {"hours", "--label hours: hours names the rows' durations, which a label would leave unread"},
      {"HOURS", "--label HOURS: hours names the rows' durations, which a label would leave unread"},
      {"when", ""},
      {"intake", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.label));
    EXPECT_EQ(refusal({"--series", "-", "--label", c.label}), c.message);
  }
}

// A separator is no byte a header can hold: a letter, or the underscore
// of the input names.
TEST(TableRequest, DelimiterThatIsPartOfAColumnNameIsRefused) {
  // The message names power_level because it is the first input, in the order the inputs are
  // listed, that contains an underscore.
  EXPECT_EQ(refusal({"--series", "-", "--delimiter", "_"}),
            "--delimiter: '_' cannot separate fields: it is part of the column name power_level");
  EXPECT_EQ(refusal({"--series", "-", "--delimiter", "h"}),
            "--delimiter: 'h' cannot separate fields: it is part of a field or of a quoted one");
  // The word tab is longer than one byte and is taken, so the rule against letters does not apply
  // to it.
  for (std::string_view taken : {";", "|", ":", "tab"}) {
    SCOPED_TRACE(std::string(taken));
    EXPECT_EQ(refusal({"--series", "-", "--delimiter", taken}), "");
  }
}

// A tolerance is above 0, no finer than singles resolve at the fit's
// target (the gap from it to the next single above: 2^-22 at 2, 2^-4 at
// 848,627, the smallest subnormal at 0), and within the range of a single.
TEST(TableRequest, ToleranceLiesBetweenTheResolutionAtTheTargetAndTheRangeOfASingle) {
  struct Case {
    std::string_view solve;
    std::string_view tolerance;
    std::string_view message;  // empty: taken
  };
  // A single has 24 significant bits, so at 2 the gap is 2^(1-23), the 2.384185791015625e-7 of the
  // first case. 848627 lies between 2^19 and 2^20, which gives 2^(19-23) = 0.0625, and the same
  // holds for the negative target. At the upper end 3.4028234e38 still rounds to the largest
  // finite single, while 1e39 is beyond it.
  const Case cases[] = {
      {"cleanliness:backpressure=2", "backpressure=2.384185791015625e-7", ""},
      {"cleanliness:backpressure=2", "backpressure=2.38418579e-7", ""},  // the same single
      {"cleanliness:backpressure=2", "backpressure=2.38e-7",
       "--tolerance backpressure=2.38e-7: singles resolve no finer than 0.00000023841858 at the target 2: give at least that"},
      {"cleanliness:backpressure=2", "backpressure=1e-30",
       "--tolerance backpressure=1e-30: singles resolve no finer than 0.00000023841858 at the target 2: give at least that"},
      {"cleanliness:backpressure=2", "backpressure=0", "--tolerance backpressure=0: the amount must be above 0"},
      {"cleanliness:backpressure=2", "backpressure=-0.01", "--tolerance backpressure=-0.01: the amount must be above 0"},
      {"cleanliness:backpressure=2", "backpressure=3.4028234e38", ""},
      {"cleanliness:backpressure=2", "backpressure=1e39",
       "--tolerance backpressure=1e39: '1e39' is beyond the range of a single"},
      {"cleanliness:value_per_day=848627", "value_per_day=0.0625", ""},
      {"cleanliness:value_per_day=848627", "value_per_day=0.06",
       "--tolerance value_per_day=0.06: singles resolve no finer than 0.0625 at the target 848627: give at least that"},
      {"cleanliness:gain_loss_per_day=-848627", "gain_loss_per_day=0.06", "--tolerance gain_loss_per_day=0.06: "
       "singles resolve no finer than 0.0625 at the target -848627: give at least that"},
      {"cleanliness:gain_loss_per_day=0", "gain_loss_per_day=1e-30", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tolerance));
    EXPECT_EQ(refusal({"--solve", c.solve, "--tolerance", c.tolerance}), c.message);
  }
  EXPECT_EQ(refusal({"--solve", "cleanliness:backpressure=2", "--uncertainty", "backpressure=1e39"}),
            "--uncertainty backpressure=1e39: '1e39' is beyond the range of a single");
}

TEST(TableRequest, ValuesAtTheKeyLimitsAreAcceptedAndJustBeyondRefused) {
  struct Case {
    std::string_view arg;
    bool is_accepted;
  };
  // The refused values lie far enough out to remain beyond the limit once rounded to a single.
  // Near 1000000 singles are 0.0625 apart, so 1000000.1 becomes 1000000.125; a smaller excess such
  // as 0.01 would round back onto the limit. 1e-40 is a subnormal single but still above 0,
  // whereas -0 equals 0 and is refused.
  const Case cases[] = {
      {"power_level=0.25", true},        {"power_level=0.2499999", false},
      {"power_level=1.05", true},        {"power_level=1.0500001", false},
      {"intake_temp_f=29", true},        {"intake_temp_f=28.99", false},
      {"intake_temp_f=100", true},       {"intake_temp_f=100.01", false},
      {"cleanliness=0.4", true},         {"cleanliness=0.39", false},
      {"cleanliness=1", true},           {"cleanliness=1.01", false},
      {"recirc_frac=0.00001", true},     {"recirc_frac=0.0000099", true},  // F9 from just above the floor
      {"recirc_frac=1e-30", true},       {"recirc_frac=0", false},
      {"recirc_frac=1", true},           {"recirc_frac=1.0000001", false},
      {"hotwell_dev_f=0", true},         {"hotwell_dev_f=-0.1", false},
      {"vacuum_loss_inhg=0", true},      {"vacuum_loss_inhg=-0.01", false},
      {"vacuum_loss_inhg=25", true},     {"circ_gpm=1e30", true},
      {"circ_gpm=0.5", true},            {"circ_gpm=0", false},
      {"circ_gpm=-311000", false},
      {"price_per_mwh=0.01", true},      {"price_per_mwh=1e-40", true},
      {"price_per_mwh=1000000", true},   {"price_per_mwh=1000000.1", false},
      {"price_per_mwh=3e38", false},     {"price_per_mwh=0", false},
      {"price_per_mwh=-0", false},       {"price_per_mwh=-54", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.arg));
    // The refusal has to be a TableUsageError; another exception type fails the check as surely as
    // none.
    if (c.is_accepted)
      EXPECT_NO_THROW(parse({c.arg}));
    else
      EXPECT_THROW(parse({c.arg}), TableUsageError);
  }
}

TEST(SweepPoints, IntakeBy0p5HitsEveryHalfDegreeExactly) {
  // 71 degrees in steps of 0.5 make 142 steps, hence 143 points. Multiples of a half are exact in
  // a single at this size, so the expected values carry no rounding of their own.
  std::vector<float> points = sweep_points(sweep_of("intake_temp_f=29:100:0.5"), builtin_plant.limits);
  ASSERT_EQ(points.size(), 143u);
  for (std::size_t k = 0; k < points.size(); ++k) EXPECT_EQ(hex(points[k]), hex(29.0f + 0.5f * k)) << k;
}

TEST(SweepPoints, EndAtToWithinRoundingAndNeverPassIt) {
  struct Case {
    std::string_view arg;
    std::size_t count;
    float first;
    float last;
  };
  // The count is the whole steps that fit, plus one: 71 / 0.3 is 236.67, so 236 steps and 237
  // points, the last at 29 + 236 * 0.3 = 99.8. Plain truncation would lose the point at 1 in the
  // cleanliness case. When both ends are equal there is one point, whichever sign the step has.
  const Case cases[] = {
      {"power_level=0.25:1.05:0.001", 801, 0.25f, 1.05f},
      {"cleanliness=0.4:1:0.1", 7, 0.4f, 1.0f},    // (1 - 0.4) / 0.1 is a hair below 6 in double
      {"recirc_frac=0.1:0.3:0.1", 3, 0.1f, 0.3f},  // 0.1 + 2 * 0.1 is a hair above 0.3 in double
      {"intake_temp_f=29:100:0.3", 237, 29.0f, 99.8f},      // TO off the grid: the last point before it
      {"intake_temp_f=100:29:-0.5", 143, 100.0f, 29.0f},
      {"hotwell_dev_f=1.5:1.5:1", 1, 1.5f, 1.5f},
      {"hotwell_dev_f=1.5:1.5:-1", 1, 1.5f, 1.5f},
      {"circ_gpm=1:1000000:1", 1000000, 1.0f, 1000000.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.arg));
    std::vector<float> points = sweep_points(sweep_of(c.arg), builtin_plant.limits);
    // Stops the test before front() and back() are called on a list that may be empty.
    ASSERT_EQ(points.size(), c.count);
    EXPECT_EQ(hex(points.front()), hex(c.first));
    EXPECT_EQ(hex(points.back()), hex(c.last));
  }
}

TEST(SweepPoints, GridOfAMillionPointsIsTheLargestAccepted) {
  // Each range has 1000 points, both ends included, for a product of exactly 1000000. Ending the
  // second at 1000 adds one point, and the product becomes 1001000.
  TableRequest largest = parse({"circ_gpm=1:1000:1", "hotwell_dev_f=0:999:1"});
  std::vector<std::vector<float>> axes = table_axes(largest.sweeps, builtin_plant.limits);
  ASSERT_EQ(axes.size(), 2u);
  EXPECT_EQ(axes[0].size() * axes[1].size(), 1000000u);
  // Parsed outside the EXPECT_THROW: the request itself is accepted, and the limit on the grid's
  // size is applied by table_axes.
  TableRequest too_big = parse({"circ_gpm=1:1000:1", "hotwell_dev_f=0:1000:1"});
  EXPECT_THROW(table_axes(too_big.sweeps, builtin_plant.limits), TableUsageError);
}

}  // namespace
}  // namespace corvale

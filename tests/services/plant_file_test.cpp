// The plant file: the shipped file is the built-in plant, a file gives only
// what it changes, and every fault is refused at its place.
#include "services/plant_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace corvale {
namespace {

std::string shipped_path() { return std::string(CORVALE_SOURCE_DIR) + "/plants/corvale.toml"; }

// Binary mode keeps line ends as they are on disk, since the text is compared byte for byte. A
// file that cannot be opened gives an empty string, which shows up as a failed comparison rather
// than an exception.
std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Each number of `a` and `b` by its key, bit for bit.
std::vector<std::string> differing_keys(const PlantData& a, const PlantData& b) {
  std::vector<std::string> keys;
  for (const PlantKey& key : plant_keys()) {
    const double x = key.get(a), y = key.get(b);
    // Comparing bytes instead of using == tells -0 from 0 and lets a NaN match itself.
    if (std::memcmp(&x, &y, sizeof x) != 0) keys.emplace_back(key.name);
  }
  return keys;
}

TEST(PlantFile, ShippedFileIsTheBuiltInPlantAndWhatTheWriterWrites) {
  const PlantData shipped = load_plant(shipped_path());
  EXPECT_EQ(differing_keys(shipped, builtin_plant), std::vector<std::string>{});
  // Every number the model holds has its key: the record read field by
  // field equals the built-in one in every byte.
  EXPECT_EQ(std::memcmp(&shipped.limits, &builtin_plant.limits, sizeof shipped.limits), 0);
  EXPECT_EQ(std::memcmp(&shipped.keys, &builtin_plant.keys, sizeof shipped.keys), 0);
  // The writer must reproduce the shipped file exactly, so a change to the built-in plant or to
  // the writer's layout needs the same change in the file.
  EXPECT_EQ(file_text(shipped_path()), plant_file_text(builtin_plant));
}

// A file and --set give only what they change; the rest is built in, and
// each --set applies after the file, in order.
TEST(PlantFile, KeysLeftOutKeepTheirBuiltInValues) {
  // outlet_f is given three times: 95 in the file, then 101, then 100.5. The last one wins, which
  // the check for 100.5 below proves.
  const std::string_view sets[] = {"limits.outlet_f=101", "curves.mwe.c1=741.6", "limits.outlet_f=100.5"};
  const PlantData plant = parse_plant("[limits]\noutlet_f = 95\n[condenser]\nntu_k6 = 4.5e5\n", "p.toml", sets);
  // The names come in the order of plant_keys(), not in the order the file or the assignments give
  // them, so the expected list must follow that order.
  EXPECT_EQ(differing_keys(plant, builtin_plant),
            (std::vector<std::string>{"condenser.ntu_k6", "curves.mwe.c1", "limits.outlet_f"}));
  EXPECT_EQ(plant.limits.alarms.outlet_f, 100.5f);
  EXPECT_EQ(plant.condenser.ntu_k6, 450000.0f);
  // The literal is a double on purpose: 741.6 has no exact single, so a coefficient rounded to
  // single precision on its way in would fail here.
  EXPECT_EQ(plant.curves.mwe[1], 741.6);
  EXPECT_EQ(differing_keys(parse_plant("", "empty.toml"), builtin_plant), std::vector<std::string>{});
  // Comments may hold any text.
  EXPECT_EQ(parse_plant("# Température en °F\n[limits]\noutlet_f = 100 # ≤ 102 °F\n", "p.toml").limits.alarms.outlet_f, 100);
  // A key's lowest is also what its keys store below it.
  EXPECT_EQ(parse_plant("[keys]\npower_level_lowest = 0.3\n", "p.toml").limits.inputs[0].key_floor, 0.3f);
}

// Each message starts with file, line and column. An unknown key is placed at the key, a bad value
// at the value: in outlet_f = "hot" the name takes 8 columns and the equals sign with its spaces
// 3, so the place is column 12. Where a rule ties two keys, the message may name one the file
// never gives: high_bp_inhg = 8 breaks the rule for trip_bp_inhg, yet the place is that of the 8,
// the value that was changed.
TEST(PlantFile, FaultsAreRefusedAtTheirPlace) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"[limits]\noutlet = 100\n", "p.toml:2:1: unknown key 'limits.outlet'; did you mean limits.outlet_f?"},
      {"[limit]\noutlet_f = 100\n", "p.toml:2:1: unknown key 'limit.outlet_f'; did you mean limits.outlet_f?"},
      {"[design]\nintake_f = 50\n", "p.toml:2:1: unknown key 'design.intake_f'"},
      {"[station]\n", "p.toml:1:2: unknown key 'station'"},
      {"curves = 3\n", "p.toml:1:1: curves must be a table of its keys"},
      {"[limits.outlet_f]\n", "p.toml:1:9: limits.outlet_f must be a number"},
      {"[limits]\noutlet_f = \"hot\"\n", "p.toml:2:12: limits.outlet_f must be a number"},
      {"[curves.mwe]\nc0 = nan\n", "p.toml:2:6: curves.mwe.c0 must be a finite number"},
      {"[design]\ncirc_gpm = 1e39\n", "p.toml:2:12: design.circ_gpm is beyond the range of a single"},
      {"[design]\ncirc_gpm = 0\n", "p.toml:2:12: design.circ_gpm must be above 0"},
      {"[fixed]\nservice_gpm = 0\n", "p.toml:2:15: fixed.service_gpm must be above 0"},
      {"[condenser]\nntu_k7 = -0.875\n", "p.toml:2:10: condenser.ntu_k7 must be above 0"},
      {"[keys]\ncirc_gpm_down_factor = 1\n", "p.toml:2:24: keys.circ_gpm_down_factor must be above 0, below 1"},
      {"[design]\nintake_temp_f = 120\n", "p.toml:2:17: design.intake_temp_f must be from 29 to 100"},
      {"[fixed]\nprice_per_mwh = 0\n", "p.toml:2:17: fixed.price_per_mwh must be above 0, up to 1000000"},
      {"[limits]\nhigh_bp_inhg = 8\n", "p.toml:2:16: limits.trip_bp_inhg must be above limits.high_bp_inhg (8)"},
      {"[limits]\nhigh_bp_inhg = 2\n", "p.toml:2:16: limits.high_bp_inhg must be above limits.recommended_bp_inhg (2.5)"},
      {"[keys]\npower_level_highest = 0.2\n",
       "p.toml:2:23: keys.power_level_highest must be above keys.power_level_lowest (0.25)"},
      {"[keys]\nintake_temp_f_lowest = 50\n", "p.toml:2:24: design.intake_temp_f must be from 50 to 100"},
      {"[keys]\nrecirc_frac_floor = 0\n", "p.toml:2:21: keys.recirc_frac_floor must be above 0, up to 1"},
      {"[design]\nrecirc_frac = 0.7\n", "p.toml:2:15: the plant's design point does not converge"},
      {"[design]\ncirc_gpm = 50000\n", "p.toml:2:12: the plant's design point cannot be computed (Unable to compute)"},
      {"# température\n[limits]\nouté = 100\n", "p.toml:3:4: a plant file holds only ASCII outside its comments"},
      {"[limits]\n\"é\" = 100\n", "p.toml:2:2: a plant file holds only ASCII outside its comments"},
      // The first fault in the file, though toml++ orders keys by name.
      {"[limits]\nwarm_rise_f = 0\ncool_rise_f = 0\n", "p.toml:2:15: limits.warm_rise_f must be above 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      parse_plant(c.text, "p.toml");
      // Reached only when the text was accepted. ADD_FAILURE does not leave the test, so the
      // remaining cases still run.
      ADD_FAILURE() << "accepted";
    } catch (const PlantFileError& e) {
      // The whole message is compared, so rewording one means changing its case here. An exception
      // of another type is not caught and ends the test as a failure.
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

TEST(PlantFile, SyntaxErrorsAndFilesThatCannotBeReadNameTheirPlace) {
  const struct {
    const char* text;
    // Only the start of the message is given, so the wording after the place is free to vary. The
    // duplicate key stops at the line and leaves the column open. The other two point just past
    // the last character read: "[design" has 7 characters, so the place is column 8.
    const char* place;
  } cases[] = {
      {"[design\n", "p.toml:1:8: "},
      {"[limits]\noutlet_f = 1\noutlet_f = 2\n", "p.toml:3:"},
      {"[limits]\noutlet_f = \n", "p.toml:2:12: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      parse_plant(c.text, "p.toml");
      ADD_FAILURE() << "accepted";
    } catch (const PlantFileError& e) {
      EXPECT_TRUE(std::string(e.what()).starts_with(c.place)) << e.what();
    }
  }
  // A file that cannot be read must raise the same type as a faulty one, so that one handler
  // covers both.
  EXPECT_THROW(load_plant("/nonexistent/plant.toml"), PlantFileError);
}

// An assignment has no line or column, so the message quotes it whole before the reason. Its value
// is also held against the built-in values of other keys: a trip_bp_inhg of 3 is refused because
// it is not above the 3.81 of high_bp_inhg, which nobody set here.
TEST(PlantFile, SetFaultsNameTheAssignment) {
  const struct {
    std::string_view set;
    const char* message;
  } cases[] = {
      {"limits.outlet=100", "--set limits.outlet=100: unknown key 'limits.outlet'; did you mean limits.outlet_f?"},
      {"limits.outlet_f", "--set limits.outlet_f: --set takes KEY=VALUE"},
      {"limits.outlet_f=hot", "--set limits.outlet_f=hot: 'hot' is not a number"},
      {"limits.outlet_f=1e999", "--set limits.outlet_f=1e999: limits.outlet_f must be a finite number"},
      {"limits.outlet_f=0", "--set limits.outlet_f=0: limits.outlet_f must be above 0"},
      {"limits.trip_bp_inhg=3", "--set limits.trip_bp_inhg=3: limits.trip_bp_inhg must be above limits.high_bp_inhg (3.81)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.set);
    try {
      // The span is a list of one that points at the case's own field, so the field has to be a
      // string_view and not a char pointer like the message.
      load_plant("", std::span(&c.set, 1));
      ADD_FAILURE() << "accepted";
    } catch (const PlantFileError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

}  // namespace
}  // namespace corvale

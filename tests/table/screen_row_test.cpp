// The what-if table's text row against the simulator's main screen: for
// states an operator keys in, every figure of the row that the screen shows
// reads as the screen's cells at the figure's place, label included, and
// the note on row 2 agrees with the row's status.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "simulator/main_screen.h"
#include "table/study/row_status.h"
#include "table/study/table_columns.h"
#include "table/study/text_table.h"
#include "table/study/table_point.h"
#include "tests/simulator/console_fixture.h"

namespace corvale::headless {
namespace {

struct Presses {
  int function_key;  // F1 to F10
  int times;
};

struct KeyedState {
  const char* name;
  std::vector<Presses> presses;        // from the design screen, in order
  std::vector<std::string_view> swept;  // inputs that stand in the row as swept columns
  std::string_view status;              // the row's status text
};

struct ScreenRow : ConsoleTest {
  // The keys pressed one at a time, each served at once, then one pass.
  void key_in(const KeyedState& state) {
    start_up();
    ASSERT_EQ(run([&] { passes(2); }), 0);
    for (const Presses& k : state.presses) {
      for (int i = 0; i < k.times; ++i) {
        console.keyboard.press(fkey(k.function_key));
        console.poll_traps();
      }
    }
    ASSERT_EQ(run([&] { passes(1); }), 0) << "the keyed state cannot be computed";
  }

  // The table's request for the simulator's inputs: the swept ones as
  // one-point sweeps typed with no fraction digits, so their columns take
  // the screen's masks.
  TableRequest request_for(const KeyedState& state, std::vector<InputSetting>& swept) {
    TableRequest request;
    for (const OperatorInput& input : operator_inputs()) {
      InputSetting setting{&input, (p.plant.*input.field).value()};
      bool is_swept = std::find(state.swept.begin(), state.swept.end(), input.name) != state.swept.end();
      if (!is_swept) {
        request.point_inputs.push_back(setting);
        continue;
      }
      request.sweeps.push_back({&input, std::string(input.name), setting.value, setting.value, 1, 0});
      swept.push_back(setting);
    }
    return request;
  }
};

TEST_F(ScreenRow, TextRowReadsAsTheMainScreenInEveryKeyedState) {
  const KeyedState states[] = {
      {"design", {}, {"power_level", "hotwell_dev_f"}, ""},
      {"trip at 100 F intake with the cleanliness at its floor", {{6, 104}, {7, 60}}, {"intake_temp_f", "cleanliness"}, "tripped; beyond fit"},
      {"alarms at 75 F intake", {{6, 54}}, {"intake_temp_f", "circ_gpm"}, ""},
      {"not converged at 0.7 recirculation", {{10, 70}}, {"recirc_frac"}, "not converged; beyond fit"},
  };
  for (const KeyedState& state : states) {
    SCOPED_TRACE(state.name);
    key_in(state);
    std::vector<InputSetting> swept;
    TableRequest request = request_for(state, swept);
    TableLayout layout = table_layout(request);
    TableRow row = solve_point(table_start_state(request), swept);
    const SolvedPoint solved{row, {}, {}};
    EXPECT_EQ(row_status(layout, solved), state.status);

    std::vector<std::string> fields = text_fields(layout, TableLine{solved, swept});
    int compared = 0;
    for (std::size_t i = 0; i < layout.columns.size(); ++i) {
      const TableColumn& c = layout.columns[i];
      const Figure* f = c.is_row_input ? find_operator_input(c.csv_name) : nullptr;
      for (const Figure& figure : result_figures)
        if (figure.name == c.csv_name) f = &figure;
      if (!f || !f->is_on_screen()) continue;
      SCOPED_TRACE(f->name);
      EXPECT_EQ(text_at(page(0), f->row, f->col, static_cast<int>(f->label.size())), f->label);
      EXPECT_EQ(text_at(page(0), f->row, f->value_col(), static_cast<int>(fields[i].size())), fields[i]);
      ++compared;
    }
    EXPECT_EQ(compared, 10 + static_cast<int>(state.swept.size())) << "the right half's ten results and the inputs";

    // Row 2 says what the status says, the iteration before the fit.
    std::string note = text_at(page(0), pass_note_row, pass_note_col, static_cast<int>(not_converged_text.size()));
    EXPECT_EQ(note == not_converged_text, row.status == PointStatus::not_converged);
    EXPECT_EQ(note == beyond_fit_text, row.status != PointStatus::not_converged && row.is_beyond_fit);
    bool is_scram = text_at(page(0), 22, 40, 14) == "Reactor SCRAM ";
    EXPECT_EQ(is_scram, state.status.starts_with("tripped"));
  }
}

}  // namespace
}  // namespace corvale::headless

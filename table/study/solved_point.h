// A point as the study's solvers solved it: its row, and beside it each
// solver's own result in a slot of that result's type (the highest power's
// search, the fits, the changed case, the marginal), which the solver's
// columns, statuses, totals and chart figures read. No record lists the
// solvers: a solver with a result of a new type has a slot of it.
//
// A slot keeps its room, and its result's, when emptied, so that a point
// solved again in the same place (a batch's points are reused batch after
// batch) makes nothing anew.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "table/study/table_point.h"

namespace corvale {

namespace result_slots {
// The next slot's place, each result type's taken once.
inline std::size_t next_place() {
  static std::atomic<std::size_t> places{0};
  return places++;
}
// The place of the slot of results of type T, taken at its first use
// (once, whichever thread comes first).
template <class T>
std::size_t place_of() {
  static const std::size_t place = next_place();
  return place;
}
}  // namespace result_slots

class SolverResults {
 public:
  SolverResults() = default;
  SolverResults(const SolverResults& other) { *this = other; }
  SolverResults& operator=(const SolverResults& other) {
    if (this == &other) return *this;
    held_.resize(std::max(held_.size(), other.held_.size()));
    for (std::size_t i = 0; i < held_.size(); ++i) {
      if (i < other.held_.size() && other.held_[i])
        other.held_[i]->copy_into(held_[i]);
      else if (held_[i])
        held_[i]->clear();
    }
    return *this;
  }
  SolverResults(SolverResults&&) = default;
  SolverResults& operator=(SolverResults&&) = default;

  // The result of type T, or null when the point has none.
  template <class T>
  const T* find() const {
    const std::size_t place = result_slots::place_of<T>();
    if (place >= held_.size() || !held_[place]) return nullptr;
    const Held<T>& held = static_cast<const Held<T>&>(*held_[place]);
    return held.is_set ? &held.value : nullptr;
  }
  // Sets the result of type T; returns it.
  template <class T>
  T& set(T value) {
    T& held = reuse<T>();
    held = std::move(value);
    return held;
  }
  // The result of type T, set, as the slot holds it from the point solved
  // there before: its room is kept, and the caller sets every field.
  template <class T>
  T& reuse() {
    const std::size_t place = result_slots::place_of<T>();
    if (place >= held_.size()) held_.resize(place + 1);
    if (!held_[place]) held_[place] = std::make_unique<Held<T>>();
    Held<T>& held = static_cast<Held<T>&>(*held_[place]);
    held.is_set = true;
    return held.value;
  }
  // Every result gone, the room kept.
  void clear() {
    for (const std::unique_ptr<Slot>& slot : held_)
      if (slot) slot->clear();
  }

 private:
  struct Slot {
    virtual ~Slot() = default;
    virtual void clear() = 0;
    virtual void copy_into(std::unique_ptr<Slot>& to) const = 0;
  };
  template <class T>
  struct Held final : Slot {
    T value{};
    bool is_set = false;
    void clear() override { is_set = false; }
    void copy_into(std::unique_ptr<Slot>& to) const override {
      if (!to) to = std::make_unique<Held<T>>();
      Held<T>& into = static_cast<Held<T>&>(*to);
      into.is_set = is_set;
      if (is_set) into.value = value;
    }
  };
  std::vector<std::unique_ptr<Slot>> held_;
};

struct SolvedPoint {
  TableRow row;           // the point's row of figures
  SolverResults results;  // each solver's own result
  // The inputs solvers found for the point (the fitted values), set over
  // its own when it is solved again (its changed case).
  std::vector<InputSetting> found_inputs;
};

}  // namespace corvale

// Numbers of the plant model.
//
// Every value the model stores is an IEEE single. The arithmetic inside one
// formula is carried in `Extended`, which on x86-64 is the x87 80-bit format
// (64-bit significand, round to nearest); on targets where long double is
// plain double, double precision is used, which gives the same stored
// results at every point the plant data quote. A formula's value is rounded
// to the nearest single (ties to even) once, when it is stored.
//
// `Single` is the stored single. Reading one widens it to `Extended`, so an
// expression of stored fields and literals is evaluated in extended
// precision; assigning an `Extended` rounds it and is the one place where an
// arithmetic failure is detected: a NaN (invalid operation, 0/0), an
// infinity (division by zero) or a value beyond the single range (overflow)
// raises a `Failure` before anything is stored. Underflow to a
// subnormal or to zero is no failure.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ostream>

#include "model/failure.h"

namespace corvale {

using Extended = long double;

class Single {
 public:
  constexpr Single() = default;
  constexpr Single(float v) : value_(v) {}  // NOLINT: a single is a float

  Single& operator=(Extended x) {
    value_ = round_to_single(x);
    return *this;
  }

  constexpr operator Extended() const { return value_; }  // NOLINT: widening
  constexpr float value() const { return value_; }

  // Rounds a formula's value to the nearest single, or fails.
  static float round_to_single(Extended x) {
    if (std::isnan(x)) throw Failure{failure_invalid_operation, failure_reason(failure_invalid_operation)};
    // Magnitudes from FLT_MAX + half an ulp upward round to infinity.
    constexpr Extended overflow_from = 0x1.ffffffp127L;
    if (std::isinf(x)) throw Failure{failure_division_by_zero, failure_reason(failure_division_by_zero)};
    if (x >= overflow_from || x <= -overflow_from) throw Failure{failure_overflow, failure_reason(failure_overflow)};
    return static_cast<float>(x);
  }

 private:
  float value_ = 0.0f;
};

static_assert(sizeof(Single) == sizeof(float));

// A formula's value as a stored single: rounded, or failing as a store does.
inline Single stored(Extended x) {
  Single v;
  v = x;
  return v;
}

// The bit pattern of a single, for exact comparisons and messages.
inline unsigned single_bits(Single s) {
  float f = s.value();
  unsigned bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

inline std::ostream& operator<<(std::ostream& os, Single s) {
  char text[64];
  std::snprintf(text, sizeof text, "%.9g (%a)", static_cast<double>(s.value()), static_cast<double>(s.value()));
  return os << text;
}

// Square root that fails on a negative argument, at once.
inline Extended checked_sqrt(Extended x) {
  if (x < 0) throw Failure{failure_illegal_function_call, "square root of a negative number"};
  return std::sqrt(x);
}

// Exponential that fails when its value is beyond the single range.
inline Extended checked_exp(Extended x) {
  Extended e = std::exp(x);
  if (e >= 0x1.ffffffp127L) throw Failure{failure_overflow, "exponential overflow"};
  return e;
}

}  // namespace corvale

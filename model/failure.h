// Every failure a step of the program can meet: its number and its reason.
//
// A failing step throws a `Failure`; the program's one error path catches
// it (and the what-if table, which turns it into a row that says so).
// Nothing else is thrown for a failure. The numbers are those the PC run
// time gave an illegal function call, an overflow and a division by zero;
// an invalid operation (a NaN, as from 0/0), which that run time reported
// as a division by zero, has a number of its own so that the failure line
// tells the two apart.
#pragma once

namespace corvale {

enum FailureCode : int {
  failure_illegal_function_call = 5,  // an invalid console argument, the square root of a negative number
  failure_overflow = 6,               // a value beyond the single range when stored
  failure_division_by_zero = 11,      // an infinity when stored
  failure_invalid_operation = 12,     // a NaN when stored
};

struct FailureKind {
  FailureCode code;
  const char* reason;
};

inline constexpr FailureKind failure_kinds[] = {
    {failure_illegal_function_call, "illegal function call"},
    {failure_overflow, "overflow"},
    {failure_division_by_zero, "division by zero"},
    {failure_invalid_operation, "invalid operation"},
};

constexpr const char* failure_reason(FailureCode code) {
  for (const FailureKind& k : failure_kinds)
    if (k.code == code) return k.reason;
  return "failure";
}

struct Failure {
  FailureCode code;
  const char* where;  // the operation that failed, or the reason of a failed store
};

}  // namespace corvale

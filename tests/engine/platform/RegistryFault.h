#pragma once
// Makes the registry's value query raise a run-time error for one value name, as a failure
// inside the platform would.
#include <string>

namespace vantrell::test {

// While set, a query of a value of this name raises error 5; "" turns the fault off.
void FailValueQueriesOf(const std::string& valueName);
// How many queries raised since the fault was set.
int FailedValueQueries();

}  // namespace vantrell::test

#pragma once
// Names each row of a parameterised test by its name field, so a failure names its case:
//   INSTANTIATE_TEST_SUITE_P(Cases, SomeTest, ::testing::Values(...), testsupport::RowName());
#include <gtest/gtest.h>
#include <string>

namespace testsupport {

struct RowName {
    template <typename Row>
    std::string operator()(const ::testing::TestParamInfo<Row>& info) const {
        return std::string(info.param.name);
    }
};

} // namespace testsupport

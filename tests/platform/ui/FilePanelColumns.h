#pragma once
// What a file panel's folder list shows of its size, kind and date columns: each whole, as wide
// as its title and its widest row, and within the list's visible width.

#include <gtest/gtest.h>

#include "platform/ui/ModalQuestions.h"

namespace test_panels {

inline void ExpectColumnsWhole(const platform::TFilePanelView& shown) {
  ASSERT_EQ(shown.columns.size(), 3u);
  for (const platform::TFilePanelColumn& column : shown.columns) {
    SCOPED_TRACE(column.title);
    EXPECT_GE(column.width, column.titleWidth);
    EXPECT_GE(column.width, column.contentWidth);
    EXPECT_GT(column.contentWidth, 0);
    EXPECT_GE(column.left, 0);
    EXPECT_LE(column.right, shown.visibleWidth);
  }
}

}  // namespace test_panels

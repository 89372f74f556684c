// The remux child's list file: every input on its own quoted line, whatever
// its name holds, so that no name can add an instruction of its own.
#include "devserver/RecordingRemux.h"

#include <gtest/gtest.h>

using devserver::RecordingRemux;

TEST(RecordingRemux, ListsEachInputQuotedInOrder)
{
    EXPECT_EQ(RecordingRemux::concatList({"/rec/1-a.flv", "/rec/1-b.flv"}),
              "file '/rec/1-a.flv'\nfile '/rec/1-b.flv'\n");
    EXPECT_EQ(RecordingRemux::concatList({"/rec/it's.flv"}), "file '/rec/it'\\''s.flv'\n");
}

TEST(RecordingRemux, CopiesTheAudioWithoutReencoding)
{
    const QStringList arguments = RecordingRemux::arguments("/tmp/list.txt", "/tmp/out.m4a");
    EXPECT_EQ(arguments.mid(arguments.indexOf("-c"), 2), (QStringList{"-c", "copy"}));
    EXPECT_EQ(arguments.mid(arguments.indexOf("-i"), 2), (QStringList{"-i", "/tmp/list.txt"}));
    EXPECT_EQ(arguments.last(), "/tmp/out.m4a");
}

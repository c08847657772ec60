#pragma once

/** The phase of a batch as the panel shows it. The values are fixed: the
    worker and the panel exchange them as plain ints. */
enum RunState : int
{
    Converting = 0,
    Finished = 1,
    Idle = 2
};

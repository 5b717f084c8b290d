#pragma once

#include <QtGlobal>

// How long the update client waits on a server, measured from the start of each request, so that a
// server answering a byte now and then cannot hold a request open: one deadline for the whole request
// and, for the bytes of a file, a minimum rate.
struct UpdateDeadlines
{
    // The host name's lookup and the connect together; never beyond the request's deadline.
    int connectMs = 15000;
    // A whole GETBUILD, GETDATE or GETLIST request, and a GETFILE request up to its size line.
    int requestMs = 30000;
    // A file's bytes fail when fewer than minimumBytes of them arrived in the last rateWindowMs.
    int rateWindowMs = 30000;
    qint64 minimumBytes = 64 * 1024;
};

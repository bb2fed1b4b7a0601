// The reports of the mailer's sessions, one layout each: B (sessions per link) and b (why
// sessions failed).
#pragma once

#include <optional>

#include "mailer/session_set.h"
#include "report/laid_out_table.h"

namespace kestrum {

// True when the letter names a report of the mailer's sessions.
bool IsSessionReportLetter(char letter);

// The report of the letter over the sessions (none: a run without the mailer's log, whose
// reports are then empty), laid out; none for any other letter.
std::optional<LaidOutTable> LayOutSessionReport(char letter, const SessionSet* sessions);

}  // namespace kestrum

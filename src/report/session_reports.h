// The reports of the mailer's sessions, one layout each: B (sessions per link) and b (why
// sessions failed).
#pragma once

#include <cstdint>
#include <optional>

#include "mailer/session_set.h"
#include "report/laid_out_table.h"

namespace kestrum {

// True when the letter names a report of the mailer's sessions.
bool IsSessionReportLetter(char letter);

// The report of the letter over the sessions (none: a run without the mailer's log, whose
// reports are then empty), laid out; none for any other letter.
std::optional<LaidOutTable> LayOutSessionReport(char letter, const SessionSet* sessions);

// The sessions and calls OK and failed, in and out together, as report B's total row
// adds them up.
struct SessionTotals {
  std::uint32_t ok = 0;
  std::uint32_t failed = 0;
};
SessionTotals TotalsOfSessions(const SessionSet* sessions);

}  // namespace kestrum

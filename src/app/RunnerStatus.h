#pragma once

// quillstow-run --status: one line for each item saying how its backups stand, for monitoring from cron or a
// systemd timer.

class ItemStateFile;
class SettingsModel;

// Prints "N<tab>verdict<tab>source<tab>what happened" for every item, the verdict being "ok", "failed",
// "cancelled", "refused" or "never run", with ",stale" added (or "stale" alone for a success) when the
// backup is too old at now. Returns 0 when every item's last run succeeded and none is stale, 1 otherwise.
int printStatus(const SettingsModel &settings, const ItemStateFile &states, double now);

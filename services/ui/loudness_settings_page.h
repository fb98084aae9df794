#pragma once

class QWidget;

// The settings page "Громкость" (`tabLoudness`): levelling every track to one loudness, its target and the limit
// of its peaks. Its controls carry their options' keys as names; the dialog binds them.
QWidget* loudnessSettingsPage();

#pragma once

class Options;
class Prompt;
class QWidget;

// The page "Эфир": the silence watch, the fallback folder, starting by itself and the recording of the air. The
// folder buttons ask through `prompt`.
QWidget* airSettingsPage(Options& options, Prompt& prompt);

-- The library database delivered with the program. The program opens it and never creates these tables; it adds
-- the columns and tables of later versions to an older file when it opens it (library_schema.cpp,
-- library/history_table.cpp).
PRAGMA journal_mode = WAL;
CREATE TABLE Files (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  File VARCHAR(255),
  Artist VARCHAR(255),
  Title VARCHAR(255),
  Album VARCHAR(255),
  Genre VARCHAR(255),
  _Year INTEGER,
  RCount INTEGER,
  Rate DOUBLE,
  Duration INTEGER,
  Bitrate INTEGER,
  DateAdded DATETIME,
  CategoryID INTEGER,
  Loudness DOUBLE,
  LoudnessRange DOUBLE,
  TruePeak DOUBLE,
  AnalysisError VARCHAR(255)
);
CREATE INDEX FilesByFile ON Files (File);
CREATE TABLE Categories (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  File VARCHAR(255),
  Artist VARCHAR(255),
  Title VARCHAR(255),
  Album VARCHAR(255),
  Genre VARCHAR(255),
  _Year INTEGER,
  RCount INTEGER,
  Rate DOUBLE,
  Duration INTEGER,
  Bitrate INTEGER,
  DateAdded DATETIME,
  CategoryID INTEGER
);
-- The play history: every track that went to air, newest last. Started is UTC; Heard is in seconds, empty while on air;
-- Source is what put it there: operator, autofill or schedule.
CREATE TABLE History (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  FileID INTEGER,
  File VARCHAR(255),
  Artist VARCHAR(255),
  Title VARCHAR(255),
  Started DATETIME,
  Heard INTEGER,
  Source VARCHAR(16)
);
CREATE INDEX HistoryByStarted ON History (Started);

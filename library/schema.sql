-- The library database delivered with the program. The program opens it and never alters these tables; a database
-- made before the play history gains `History` when it opens (library/history_table.cpp).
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
  CategoryID INTEGER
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

-- The library database delivered with the program. The program opens it and never creates tables; it adds the
-- columns of later versions to an older file when it opens it (library_schema.cpp).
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

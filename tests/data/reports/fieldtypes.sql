-- One column of every field type the SQLite driver reads, and rows that
-- show nulls, empty texts, a zero date (Julian day 2415018.5 is day 0),
-- a bare time of day (0.5) and a Julian-day date-time (45000.25).
CREATE TABLE types (
  id INTEGER PRIMARY KEY,
  small SMALLINT,
  big BIGINT,
  flag BOOLEAN,
  ratio REAL,
  price NUMERIC(10,2),
  amount MONEY,
  born DATE,
  at DATETIME,
  alarm TIME,
  name VARCHAR(20),
  note TEXT,
  data BLOB
);
INSERT INTO types VALUES (1, -3, 9007199254740993, 1, 0.25, 1234.5, 19.99, '2024-01-31', '2024-01-31 13:45:10', '07:30:00',
  'Ann & "Bo" <x>', 'line one
line two', X'00FF10');
INSERT INTO types VALUES (2, NULL, NULL, 0, NULL, NULL, NULL, NULL, NULL, NULL, '', NULL, NULL);
INSERT INTO types VALUES (3, 0, 0, NULL, -1e-7, 0, 0, 2415018.5, 2415019.0, NULL, 'Ünïcödé', '', X'');
INSERT INTO types VALUES (4, 7, 7, 1, 3.0, 2.75, 1.5, 2460340.5, 2460018.75, NULL, 'x', 'y', NULL);

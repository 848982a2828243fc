-- The shop the sample invoice reads: customers, products, invoices and
-- their lines. The report command loads this text into a database in
-- memory (or reads a database file made from it with sqlite3).
CREATE TABLE customer (
  custno INTEGER PRIMARY KEY,
  name VARCHAR(60),
  street VARCHAR(60),
  city VARCHAR(60)
);
CREATE TABLE product (
  code VARCHAR(12) PRIMARY KEY,
  title VARCHAR(80),
  price NUMERIC(10,2)
);
CREATE TABLE invoice (
  invno INTEGER PRIMARY KEY,
  custno INTEGER REFERENCES customer,
  issued DATE,
  due DATE
);
CREATE TABLE line (
  invno INTEGER REFERENCES invoice,
  pos INTEGER,
  code VARCHAR(12) REFERENCES product,
  qty INTEGER,
  PRIMARY KEY (invno, pos)
);
INSERT INTO customer VALUES
  (1, 'Fjord & Field Ltd', 'Strandgata 12', '5013 Bergen'),
  (2, 'Müller <Bürobedarf>', 'Hauptstraße 5', '10115 Berlin');
INSERT INTO product VALUES
  ('PAP-A4', 'Copy paper A4, 500 sheets', 4.95),
  ('PEN-BL', 'Ball pens, blue, box of 10', 3.20),
  ('FLD-L', 'Lever arch files, 8 cm', 2.75),
  ('TNR-K', 'Toner cartridge, black', 89.00),
  ('DSK-L', 'Desk lamp "Nordlys"', 39.90);
INSERT INTO invoice VALUES (1001, 1, '2024-03-04', '2024-04-03'), (1002, 2, '2024-03-11', '2024-04-10');
INSERT INTO line VALUES
  (1001, 1, 'PAP-A4', 20), (1001, 2, 'PEN-BL', 5), (1001, 3, 'TNR-K', 2), (1001, 4, 'FLD-L', 12),
  (1002, 1, 'DSK-L', 3), (1002, 2, 'PAP-A4', 4);

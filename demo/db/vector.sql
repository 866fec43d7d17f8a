-- The "vector" database: the two shifts that scramble the scenario scripts. A byte at an even
-- position of a line is stored as plain + key, one at an odd position as plain - elem (8 bits).
-- Small shifts keep every scrambled byte of printable text clear of the line feed, the carriage
-- return and 0x1A; the builder refuses scripts that would still produce one.
CREATE TABLE m_pass (elem INTEGER NOT NULL, key INTEGER NOT NULL);
INSERT INTO m_pass VALUES (5, 3);

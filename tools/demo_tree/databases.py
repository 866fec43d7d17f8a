"""The two databases of the tree, "Description" and "vector", made from the SQL in demo/db/."""

import os
import sqlite3


def _build(sql_path, target, extra=None):
    if os.path.exists(target):
        os.remove(target)
    with open(sql_path, encoding="utf-8") as handle:
        sql = handle.read()
    connection = sqlite3.connect(target, isolation_level=None)
    try:
        connection.execute("BEGIN")
        _run_script(connection, sql)
        if extra:
            extra(connection)
        connection.execute("COMMIT")
    finally:
        connection.close()


def _run_script(connection, sql):
    # executescript() commits on its own; splitting keeps the whole file in one transaction.
    statement = ""
    for line in sql.splitlines(keepends=True):
        statement += line
        if sqlite3.complete_statement(statement):
            connection.execute(statement)
            statement = ""
    if statement.strip() and not statement.strip().startswith("--"):
        raise ValueError(f"incomplete SQL statement at the end: {statement.strip()[:60]}")


def build_description(sql_path, target, script_paths):
    """The settings, the key, 100 empty save slots, and one read position per script."""

    def add_scenarios(connection):
        connection.executemany("INSERT INTO t_scenario (scriptName, currentLine) VALUES (?, 0)",
                               [(path,) for path in script_paths])

    _build(sql_path, target, add_scenarios)


def build_vector(sql_path, target):
    _build(sql_path, target)


def _first_row(path, query):
    connection = sqlite3.connect(f"file:{path}?mode=ro", uri=True)
    try:
        return connection.execute(query).fetchone()
    finally:
        connection.close()


def archive_key(description):
    row = _first_row(description, "SELECT arcive FROM m_pass")
    if not row or not row[0]:
        raise ValueError(f"{description}: no archive key in m_pass")
    return row[0]


def script_shifts(vector):
    row = _first_row(vector, "SELECT elem, key FROM m_pass")
    if not row:
        raise ValueError(f"{vector}: no row in m_pass")
    return row

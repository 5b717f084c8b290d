# tests of the start-up pieces

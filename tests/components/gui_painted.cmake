# tests of this group

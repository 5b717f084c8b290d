# quillstow_gui sources of this group

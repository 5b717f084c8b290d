# quillstow_core sources of this group
